#include "WebEngineSetup.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>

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

} // namespace

std::string PrepareWebEngineProcess()
{
	// Pages share GL contexts with the rest of the program when the GPU is used.
	QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

	if (geteuid() != 0)
		return std::string();

	std::string changed;
	if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
		qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
		changed = "QTWEBENGINE_DISABLE_SANDBOX=1";
	}
	QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").trimmed();
	if (!HasSwitch(flags, "--disable-gpu")) {
		flags = flags.isEmpty() ? QByteArray("--disable-gpu") : flags + " --disable-gpu";
		qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
		changed += changed.empty() ? "" : ", ";
		changed += "--disable-gpu";
	}
	if (changed.empty())
		return std::string();
	return "[webview]: running as root, so the web engine runs without its sandbox and GPU (" +
	       changed + ")";
}
