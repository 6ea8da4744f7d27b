/*
 * Sets up a libobs scene with one camera and shows it through a single display, so that its cost
 * can be measured from outside. Control runs straight down one function: Qt first, then libobs on
 * Qt's X connection, then scene, window, display and the optional web view. After that a timer
 * polls until everything shows and reports it on stdout. The canvas size is shared by pointer with
 * the draw callback, so it has to outlive the display.
 */
#include "BareDisplayProgram.h"

#include "LocalService.h"
#include "ObsTestRuntime.h"
#include "WebEngineSetup.h"
#include "WebTrustHome.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QQuickWindow>
#include <QTimer>
#include <QWebEngineView>
#include <QWidget>
#include <QX11Info>

#include <memory>

#include <obs.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

struct Canvas {
	uint32_t width = 0, height = 0;
};

// The display's frame: the canvas scaled to fit the window, centred.
void DrawCanvas(void *data, uint32_t cx, uint32_t cy)
{
	const Canvas &canvas = *static_cast<const Canvas *>(data);
	// The smaller ratio wins, so the whole canvas stays visible: 1920x1080 in a 960x600 window
	// gives min(0.5, 0.56) = 0.5, a 960x540 picture with 30 pixels free above and below.
	const float scale = std::min(float(cx) / float(canvas.width),
				     float(cy) / float(canvas.height));
	const int width = int(float(canvas.width) * scale);
	const int height = int(float(canvas.height) * scale);
	gs_projection_push();
	// Drawing stays in canvas units; the viewport alone does the scaling.
	gs_ortho(0.0f, float(canvas.width), 0.0f, float(canvas.height), -100.0f, 100.0f);
	gs_set_viewport((int(cx) - width) / 2, (int(cy) - height) / 2, width, height);
	obs_render_main_texture();
	gs_projection_pop();
}

} // namespace

int RunBareDisplayProgram(int argc, char **argv)
{
	// argv[1] is the mode switch, so the five numbers end at argv[6].
	if (argc < 7) {
		std::fprintf(stderr, "usage: --bare <width> <height> <fps> <display width> "
				     "<display height> [--chat]\n");
		return 2;
	}
	Canvas canvas{uint32_t(std::atoi(argv[2])), uint32_t(std::atoi(argv[3]))};
	const uint32_t fps = uint32_t(std::atoi(argv[4]));
	const int displayWidth = std::atoi(argv[5]), displayHeight = std::atoi(argv[6]);
	const bool withChat = argc >= 8 && std::strcmp(argv[7], "--chat") == 0;

	// The web engine trusts the local service's CA through a home of its own.
	std::unique_ptr<WebTrustHome> home;
	if (withChat) {
		home = std::make_unique<WebTrustHome>(qEnvironmentVariable("KORVO_LOCAL_SERVICE_DIR"));
		// The program's own settings of Qt and of the web engine's process.
		QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
		PrepareWebEngineProcess();
	}
	QApplication app(argc, argv);
	ObsTestRuntime::Options options;
	// Qt has this connection only once the QApplication exists.
	options.display = QX11Info::display();
	options.width = canvas.width;
	options.height = canvas.height;
	options.fps = fps;
	ObsTestRuntime runtime(options);
	if (!runtime.Started()) {
		std::fprintf(stderr, "libobs: %s\n", runtime.Error().c_str());
		return 1;
	}

	OBSSceneAutoRelease scene = obs_scene_create("Scene");
	OBSDataAutoRelease settings = obs_data_create();
	obs_data_set_string(settings, "video_device_id", "test_camera");
	OBSSourceAutoRelease camera = obs_source_create("dshow_input", "Camera", settings, nullptr);
	// The scene owns the item, so it is not released here.
	obs_sceneitem_t *item = obs_scene_add(scene, camera);
	vec2 bounds;
	vec2_set(&bounds, float(canvas.width), float(canvas.height));
	obs_sceneitem_set_bounds_type(item, OBS_BOUNDS_SCALE_INNER);
	obs_sceneitem_set_bounds(item, &bounds);
	// Channel 0 feeds the main texture that DrawCanvas renders.
	obs_set_output_source(0, obs_scene_get_source(scene));

	QWidget window;
	window.setAttribute(Qt::WA_NativeWindow);
	// Keeps Qt from painting over what libobs draws in this window.
	window.setAttribute(Qt::WA_PaintOnScreen);
	window.setAttribute(Qt::WA_NoSystemBackground);
	window.resize(displayWidth, displayHeight);
	window.show();
	gs_init_data info = {};
	info.window.id = uint32_t(window.winId());
	info.window.display = QX11Info::display();
	info.cx = uint32_t(displayWidth);
	info.cy = uint32_t(displayHeight);
	info.format = GS_BGRA;
	info.zsformat = GS_ZS_NONE;
	OBSDisplay display = obs_display_create(&info, 0);
	obs_display_add_draw_callback(display, DrawCanvas, &canvas);

	// Beside the display, one web view of the chat page, loaded from the local service.
	std::unique_ptr<LocalService> service;
	std::unique_ptr<QWidget> chat;
	// Without the chat page there is nothing to wait for, so only the camera holds back the
	// report.
	bool chatLoaded = !withChat;
	if (withChat) {
		service = std::make_unique<LocalService>();
		chat = std::make_unique<QWidget>();
		auto *layout = new QHBoxLayout(chat.get());
		auto *view = new QWebEngineView(chat.get());
		layout->addWidget(view);
		QObject::connect(view, &QWebEngineView::loadFinished, [&chatLoaded](bool ok) {
			if (!ok)
				std::fprintf(stderr, "the chat page did not load\n");
			chatLoaded = chatLoaded || ok;
		});
		view->load(QUrl(QString::fromStdString(
		    service->ApiUrl("/teacher/pptClient?isCombinedApp=1"))));
		chat->resize(360, 600);
		chat->show();
	}

	QTimer ready;
	QObject::connect(&ready, &QTimer::timeout, &ready, [&] {
		if (obs_source_get_width(camera) == 0 || !chatLoaded)
			return;
		ready.stop();
		// StartChild matches "ready " and returns what follows; with no word after it, the start
		// would count as failed.
		std::printf("ready bare\n");
		// Stdout is a pipe here and buffered, so the parent would not see the line without a
		// flush.
		std::fflush(stdout);
	});
	ready.start(50);
	// Runs until the benchmark ends it.
	return app.exec();
}
