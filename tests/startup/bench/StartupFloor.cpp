#include "StartupFloor.h"
#include "EngineMediaCore.h"
#include "EngineProfile.h"
#include "LocalService.h"
#include "MainWindowGeometry.h"
#include "WebEngineSetup.h"

#include <QApplication>
#include <QQuickWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <QX11Info>

#include <obs-nix-platform.h>
#include <obs.h>
#include <util/config-file.h>

#include <cstdio>

namespace
{

// A window with one web view that reports its first paint, then closes.
class FloorWindow : public QWidget
{
public:
	explicit FloorWindow(const QUrl &page)
	{
		// The default margins leave the window some area of its own to paint, as the
		// program's window has around its parts.
		auto *layout = new QVBoxLayout(this);
		auto *view = new QWebEngineView(this);
		layout->addWidget(view);
		view->load(page);
	}

protected:
	void paintEvent(QPaintEvent *event) override
	{
		QWidget::paintEvent(event);
		if (painted)
			return;
		painted = true;
		QTimer::singleShot(0, this, [this] {
			std::printf("painted\n");
			std::fflush(stdout);
			close();
		});
	}

private:
	bool painted = false;
};

// libobs as the engine starts it: the X display, the canvas of the live profile's defaults,
// the audio, and every one of our modules.
bool StartLibobs(const QString &configFolder)
{
	obs_set_nix_platform(OBS_NIX_PLATFORM_X11_EGL);
	obs_set_nix_platform_display(QX11Info::display());
	if (!obs_startup("en-US", configFolder.toUtf8().constData(), nullptr))
		return false;
	config_t *profile = nullptr;
	if (config_open(&profile, (configFolder + "/floor.ini").toUtf8().constData(),
			CONFIG_OPEN_ALWAYS) != CONFIG_SUCCESS)
		return false;
	config_set_default_string(profile, "Audio", "ChannelSetup", "Stereo");
	CanvasSettings canvas;
	canvas.width = 1280;
	canvas.height = 720;
	canvas.fps = 15;
	const bool started =
	    ResetEngineVideo(canvas) == OBS_VIDEO_SUCCESS && ResetEngineAudio(profile);
	config_close(profile);
	if (started)
		LoadEngineModules();
	return started;
}

} // namespace

int RunStartupFloor(int argc, char **argv)
{
	// The program's own settings of Qt and of the web engine's process.
	QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
	QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
	QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
	PrepareWebEngineProcess();
	QApplication app(argc, argv);
	QTemporaryDir config;
	if (!StartLibobs(config.path())) {
		std::fprintf(stderr, "bench_startup: libobs did not start\n");
		return 1;
	}
	int result = 0;
	{
		LocalService service;
		FloorWindow window(QUrl(QString::fromStdString(
		    service.ApiUrl("/teacher/pptClient?isCombinedApp=1"))));
		QScreen *screen = QGuiApplication::primaryScreen();
		window.setGeometry(
		    ComputeMainWindowGeometry(screen ? screen->size() : QSize(1920, 1080)).frame);
		window.show();
		result = app.exec();
	}
	obs_shutdown();
	return result;
}
