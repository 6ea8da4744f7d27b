// Run: bin/bench_class_windows from the build folder under xvfb-run with QT_QPA_PLATFORM=xcb
// (libobs draws into X windows), pinned to two cores. It starts a local service of its own
// and signs in to its cloud-class channel (100003, live scene 2) as the teacher, as the
// program does; the window runs the engine on libobs with our modules. Prints one ratio
// line per goal:
// - switching video and document in the centre (the window's switch: the room message,
//   the swap of the two views between the centre and the side slot, the sizes, the
//   floating button, and the events that follow, the video's display drawing in its new
//   place) against re-laying out the same two kinds of widget by hand (a document view
//   with the same player page, and a native window of the video's kind without a display)
//   between two layouts nested as the window's are, at the same window size, and the same
//   events after: the same Qt work with no engine work;
// - the longest stall of the GUI thread while the window switches every 150 ms, against
//   one frame at the highest frame rate the engine allows (30 fps).
#include "BenchApplication.h"
#include "DocumentViewWidget.h"
#include "EngineTestSupport.h"
#include "EventLoopWait.h"
#include "HttpTask.h"
#include "LocalService.h"
#include "MainWindowFactory.h"
#include "MainWindowMetaTypes.h"
#include "OBSApp.h"
#include "OBSTranslator.h"
#include "ObsTestRuntime.h"
#include "ProcessServices.h"
#include "RoomClient.h"
#include "RoomManager.h"
#include "RudorEruzaMainWindow.h"
#include "ScopedXdgRoots.h"
#include "WebEngineSetup.h"
#include "WebTrustHome.h"
#include "WidgetHelpers.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <QX11Info>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{

const int kRounds = 8;
const int kSwitchesPerRound = 6;
const int kStallSwitches = 30;
const int kStallIntervalMs = 150;
const QSize kWindowSize(1280, 760);

// A native window of the video view's kind, drawn by nobody: the attributes the video
// view's display host gives it.
class VideoStandIn : public QWidget
{
public:
	explicit VideoStandIn(QWidget *parent) : QWidget(parent)
	{
		setAttribute(Qt::WA_PaintOnScreen);
		setAttribute(Qt::WA_StaticContents);
		setAttribute(Qt::WA_NoSystemBackground);
		setAttribute(Qt::WA_OpaquePaintEvent);
		setAttribute(Qt::WA_DontCreateNativeAncestors);
		setAttribute(Qt::WA_NativeWindow);
		winId();
	}
	QPaintEngine *paintEngine() const override { return nullptr; }

protected:
	void paintEvent(QPaintEvent *) override {}
};

// The window's centre and side slot, nested as the window nests them, with the same two
// kinds of view; Swap does by hand what the window's switch does to the layouts.
class BareSwitch
{
public:
	BareSwitch()
	{
		auto *outer = new QHBoxLayout(&window);
		outer->setContentsMargins(0, 0, 0, 0);
		auto *centrePage = new QWidget(&window);
		centreLayout = new QVBoxLayout(centrePage);
		centreLayout->setContentsMargins(0, 0, 0, 0);
		auto *right = new QWidget(&window);
		right->setFixedWidth(300);
		auto *rightLayout = new QVBoxLayout(right);
		rightLayout->setContentsMargins(0, 0, 0, 0);
		sideLayout = new QVBoxLayout;
		sideLayout->setContentsMargins(0, 0, 0, 0);
		rightLayout->addLayout(sideLayout);
		rightLayout->addStretch(1);
		outer->addWidget(centrePage, 1);
		outer->addWidget(right);
		document = new DocumentViewWidget(centrePage);
		centreLayout->addWidget(document);
		video = new VideoStandIn(right);
		video->setFixedSize(298, 168);
		sideLayout->addWidget(video);
		videoHost = sideLayout;
		window.resize(kWindowSize);
		window.move(0, 0);
		window.show();
	}

	bool Swap()
	{
		const bool toVideo = videoHost == sideLayout;
		QBoxLayout *other = toVideo ? centreLayout : sideLayout;
		QWidget *hosted = video;
		QWidget *otherWidget = document;
		ClearLayoutWidgets(videoHost);
		other->replaceWidget(otherWidget, hosted, Qt::FindChildrenRecursively);
		videoHost->addWidget(otherWidget);
		videoHost = other;
		FreeSize(toVideo ? static_cast<QWidget *>(video) : document);
		FixSize(toVideo ? static_cast<QWidget *>(document) : video);
		DrainEvents();
		return video->isVisible() && document->isVisible();
	}
	bool PageShown() const { return document->IsWebPageShown(); }

private:
	static void FreeSize(QWidget *widget)
	{
		widget->setMinimumSize(0, 0);
		widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
		widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
	}
	static void FixSize(QWidget *widget)
	{
		widget->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
		widget->setFixedSize(298, 168);
	}

	QWidget window;
	QVBoxLayout *centreLayout;
	QVBoxLayout *sideLayout;
	DocumentViewWidget *document;
	VideoStandIn *video;
	QBoxLayout *videoHost;
};

// One switch of the window, until the video's display exists again in its new place.
bool WindowSwitch(RudorEruzaMainWindow &window)
{
	const bool toVideo = !window.IsVideoInCentre();
	window.OnSwitchCenterView();
	DrainEvents();
	BasicPreview *preview = window.GetPreview();
	QWindow *handle = preview->windowHandle();
	return window.IsVideoInCentre() == toVideo && preview->isVisible() && handle &&
	       (preview->GetDisplay() || WaitInEventLoop([&] { return preview->GetDisplay(); }));
}

double Milliseconds(const QElapsedTimer &clock)
{
	return double(clock.nsecsElapsed()) / 1e6;
}

bool SwitchRatio(RudorEruzaMainWindow &window, BareSwitch &bare, double &ratio)
{
	std::vector<double> ours, bareTimes;
	for (int round = 0; round < kRounds; ++round) {
		for (int i = 0; i < kSwitchesPerRound; ++i) {
			QElapsedTimer clock;
			clock.start();
			if (!WindowSwitch(window)) {
				std::fprintf(stderr, "the window's switch did not complete\n");
				return false;
			}
			ours.push_back(Milliseconds(clock));
			DrainEvents();
		}
		for (int i = 0; i < kSwitchesPerRound; ++i) {
			QElapsedTimer clock;
			clock.start();
			if (!bare.Swap()) {
				std::fprintf(stderr, "the bare re-layout did not show both views\n");
				return false;
			}
			bareTimes.push_back(Milliseconds(clock));
			DrainEvents();
		}
	}
	std::printf("switch of the centre view: median %.2f ms; bare re-layout of the same kinds of "
		    "widget: median %.2f ms\n",
		    Median(ours), Median(bareTimes));
	ratio = Median(ours) / Median(bareTimes);
	return true;
}

// The longest gap between two turns of the GUI thread's event loop while the window
// switches every kStallIntervalMs, in milliseconds.
double LongestStallWhileSwitching(RudorEruzaMainWindow &window)
{
	QElapsedTimer clock;
	clock.start();
	qint64 last = clock.elapsed();
	qint64 longest = 0;
	QTimer tick;
	QObject::connect(&tick, &QTimer::timeout, [&] {
		const qint64 now = clock.elapsed();
		longest = std::max(longest, now - last);
		last = now;
	});
	int switches = 0;
	QTimer switcher;
	QObject::connect(&switcher, &QTimer::timeout, [&] {
		if (++switches > kStallSwitches) {
			switcher.stop();
			tick.stop();
			QCoreApplication::quit();
			return;
		}
		window.OnSwitchCenterView();
	});
	tick.start(0);
	switcher.start(kStallIntervalMs);
	QCoreApplication::exec();
	return double(longest);
}

} // namespace

int main(int argc, char **argv)
{
	OwnLocalService own(QStringLiteral(KORVO_SOURCE_PATH));
	if (!own.IsRunning()) {
		std::fprintf(stderr, "bench_class_windows: the local service did not start\n");
		return 1;
	}
	ScopedXdgRoots roots;
	QDir().mkpath(roots.configFile(""));
	QFile config(roots.configFile("global.ini"));
	if (config.open(QIODevice::WriteOnly))
		config.write("[General]\nLanguage=en-US\n");
	config.close();
	LocalService service;
	WebTrustHome home(own.StateDir());
	PrepareWebEngineProcess();

	OBSApp app(argc, argv, nullptr);
	try {
		app.AppInit();
	} catch (const char *error) {
		std::fprintf(stderr, "bench_class_windows: %s\n", error);
		return 1;
	}
	if (!QX11Info::isPlatformX11()) {
		std::fprintf(stderr, "bench_class_windows needs an X display (xvfb-run, "
				     "QT_QPA_PLATFORM=xcb)\n");
		return 1;
	}
	OBSTranslator translator;
	app.installTranslator(&translator);
	RegisterMainWindowMetaTypes();
	ObsTestRuntime::Options options;
	options.display = QX11Info::display();
	options.resetMedia = false;
	options.loadModules = false;
	auto runtime = std::make_unique<ObsTestRuntime>(options);
	if (!runtime->Started()) {
		std::fprintf(stderr, "libobs: %s\n", runtime->Error().c_str());
		return 1;
	}
	// The engine's own log stays out of the results.
	base_set_log_handler(BenchLogHandler, nullptr);

	HttpTask::SetCaBundlePath(service.CaPath());
	ProcessServices::Start();
	std::string message;
	if (RoomManager::GetInstance()->SyncLogin("100003", "ppt-t", "", message) != 0) {
		std::fprintf(stderr, "bench_class_windows: sign-in failed: %s\n", message.c_str());
		return 1;
	}
	int result = 1;
	{
		QPointer<BasicMainWindow> created =
		    CreateMainWindow(RoomClient::Login().liveSceneKind);
		auto *window = qobject_cast<RudorEruzaMainWindow *>(created.data());
		if (!window) {
			std::fprintf(stderr, "bench_class_windows: no cloud-class window\n");
			return 1;
		}
		window->setAttribute(Qt::WA_DeleteOnClose);
		app.SetMainWindow(window);
		InitMainWindow(window);
		window->resize(kWindowSize);
		window->move(0, 0);
		BareSwitch bare;
		// The views settle: both player pages load, the display draws.
		WaitInEventLoop([&] { return window->DocumentView()->IsWebPageShown(); }, 20000);
		WaitInEventLoop([&] { return bare.PageShown(); }, 20000);
		ProcessEventsUntil([] { return false; }, 1000);
		window->raise();
		window->activateWindow();

		double ratio = 0;
		if (SwitchRatio(*window, bare, ratio)) {
			std::printf("ratio switch of video and document in the centre to the bare "
				    "re-layout: %.3f (goal <= 1.5)\n",
				    ratio);
			const double stall = LongestStallWhileSwitching(*window);
			const double frameMs = 1000.0 / 30.0;
			std::printf("longest GUI-thread stall while switching %d times: %.1f ms\n",
				    kStallSwitches, stall);
			std::printf("ratio longest GUI-thread stall while switching to one frame at "
				    "30 fps: %.2f (goal <= 1)\n",
				    stall / frameMs);
			result = 0;
		}
		window->close();
		ProcessEventsUntil(
		    [&] {
			    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
			    return created.isNull();
		    },
		    10000);
		if (created)
			delete created;
		app.SetMainWindow(nullptr);
	}
	ProcessServices::Stop();
	runtime.reset();
	return result;
}
