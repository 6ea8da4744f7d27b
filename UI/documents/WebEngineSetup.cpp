#include "WebEngineSetup.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <unistd.h>

namespace {

bool HasSwitch(const QByteArray &flags, const QByteArray &name)
{
	const QList<QByteArray> parts = flags.split(' ');
	for (const QByteArray &part : parts) {
		if (part == name || part.startsWith(name + '='))
			return true;
	}
	return false;
}

// With the GPU off the engine draws pages in software. The software scene graph puts
// each frame straight into the window's backing store; the GL one would upload it and
// then compose the whole window holding the view through GL, in software as well where
// there is no GPU, on the GUI thread, each time the view changes size.
bool UseSoftwareSceneGraph()
{
	if (!qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") ||
	    QQuickWindow::sceneGraphBackend() == QLatin1String("software"))
		return false;
	QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
	return true;
}

} // namespace

std::string PrepareWebEngineProcess()
{
	// Pages share GL contexts with the rest of the program when the GPU is used.
	QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

	std::string changed;
	if (geteuid() == 0) {
		if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
			qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
			changed = "QTWEBENGINE_DISABLE_SANDBOX=1";
		}
		QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").trimmed();
		if (!HasSwitch(flags, "--disable-gpu")) {
			flags = flags.isEmpty() ? QByteArray("--disable-gpu")
						: flags + " --disable-gpu";
			qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
			changed += changed.empty() ? "" : ", ";
			changed += "--disable-gpu";
		}
	}
	const bool softwareScenes =
	    HasSwitch(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").trimmed(), "--disable-gpu") &&
	    UseSoftwareSceneGraph();
	const char *scenes = softwareScenes ? "; pages are drawn by the software scene graph" : "";
	if (!changed.empty())
		return "[webview]: running as root, so the web engine runs without its sandbox and "
		       "GPU (" +
		       changed + ")" + scenes;
	if (softwareScenes)
		return "[webview]: the GPU is off (--disable-gpu)" + std::string(scenes);
	return std::string();
}
