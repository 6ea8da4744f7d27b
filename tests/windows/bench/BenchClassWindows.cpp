// Run: bin/bench_class_windows from the build folder under xvfb-run with QT_QPA_PLATFORM=xcb
// (libobs draws into X windows), pinned to two cores. It starts a local service of its own
// and signs in to its cloud-class channel (100003, live scene 2) as the teacher, as the
// program does; the window runs the engine on libobs with our modules. Prints one ratio
// line per goal:
// - switching video and document in the centre (the window's switch: the room message,
//   the swap of the two views between the centre and the side slot, the sizes, the
//   floating button, and the events that follow, the video's display drawing in its new
//   place) against the same change of places in plain Qt: a document view with the same
//   player page and a plain video tile (a native window with a native overlay window, as
//   the video view has, without a display), both children of the window, exchanged
//   between two layouts nested as the window's are through layout items that place a
//   widget of an ancestor (neither gets a new parent, as neither of the window's does), at
//   the same window size, the document's controls and a floating button of the window's
//   kind shown and hidden the same way, and the same events after: the same Qt work with
//   no room message and no engine work. Each switch is timed until the X server has done
//   what it was asked (goal <= 3: ours reads 1.6-2.3, a switch twice as slow 3.3-4.5);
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
#include "PlainVideoTile.h"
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
#include <QPushButton>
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

const int kSwitches = 200;
const int kStallSwitches = 30;
const int kStallIntervalMs = 150;
const QSize kWindowSize(1280, 760);
const QSize kSideSize(298, 168);

// A layout item for a widget of an ancestor of the layout's own widget: the layout's
// rectangle mapped into the widget's parent, at a fixed size when one is given. Plain Qt's
// way to let a layout place a widget it does not parent.
class MappedItem : public QWidgetItem
{
public:
	MappedItem(QWidget *widget, QWidget *area, QSize fixed = QSize())
	    : QWidgetItem(widget), area(area), fixed(fixed)
	{
	}
	QSize sizeHint() const override
	{
		return fixed.isEmpty() ? QWidgetItem::sizeHint() : fixed;
	}
	QSize minimumSize() const override
	{
		return fixed.isEmpty() ? QWidgetItem::minimumSize() : fixed;
	}
	QSize maximumSize() const override
	{
		return fixed.isEmpty() ? QWidgetItem::maximumSize() : fixed;
	}
	Qt::Orientations expandingDirections() const override
	{
		return fixed.isEmpty() ? QWidgetItem::expandingDirections() : Qt::Orientations();
	}
	void setGeometry(const QRect &rect) override
	{
		QWidgetItem::setGeometry(
		    QRect(area->mapTo(wid->parentWidget(), rect.topLeft()), rect.size()));
	}
	QRect geometry() const override
	{
		const QRect shown = QWidgetItem::geometry();
		return QRect(area->mapFrom(wid->parentWidget(), shown.topLeft()), shown.size());
	}

private:
	QWidget *area;
	QSize fixed;
};

// The window's centre and side slot, nested as the window nests them, with the same two
// kinds of view, both children of the window (as the window's views are children of a
// common ancestor of the two slots). Swap changes their places as the window's switch does:
// each layout's item goes to the other layout, the widgets keep their parent, and the side
// slot gives its view a fixed size through the item; the document's controls show only in
// the centre, and a floating button of the window's kind shows in the centre's corner while
// the video is there.
class BareSwitch
{
public:
	BareSwitch()
	{
		auto *outer = new QHBoxLayout(&window);
		outer->setContentsMargins(0, 0, 0, 0);
		centrePage = new QWidget(&window);
		centreLayout = new QVBoxLayout(centrePage);
		centreLayout->setContentsMargins(0, 0, 0, 0);
		right = new QWidget(&window);
		right->setFixedWidth(300);
		auto *rightLayout = new QVBoxLayout(right);
		rightLayout->setContentsMargins(0, 0, 0, 0);
		sideLayout = new QVBoxLayout;
		sideLayout->setContentsMargins(0, 0, 0, 0);
		rightLayout->addLayout(sideLayout);
		rightLayout->addStretch(1);
		outer->addWidget(centrePage, 1);
		outer->addWidget(right);
		// Made after the slots' panels, so above them.
		document = new DocumentViewWidget(&window);
		video = new PlainVideoTile(QStringLiteral("Host"), 3, &window);
		centreLayout->addItem(new MappedItem(document, centrePage));
		sideLayout->addItem(new MappedItem(video, right, kSideSize));
		button = new QPushButton(&window);
		button->setFixedSize(36, 36);
		button->setWindowFlags(RudorEruzaMainWindow::FloatingButtonFlags());
		button->setAttribute(Qt::WA_TranslucentBackground);
		button->setAttribute(Qt::WA_NoSystemBackground);
		button->setAttribute(Qt::WA_ShowWithoutActivating);
		button->setFocusPolicy(Qt::NoFocus);
		window.resize(kWindowSize);
		window.move(0, 0);
		window.show();
	}

	bool Swap()
	{
		QLayoutItem *centreItem = centreLayout->takeAt(0);
		QLayoutItem *sideItem = sideLayout->takeAt(0);
		QWidget *toSide = centreItem->widget();
		QWidget *toCentre = sideItem->widget();
		delete centreItem;
		delete sideItem;
		centreLayout->insertItem(0, new MappedItem(toCentre, centrePage));
		sideLayout->insertItem(0, new MappedItem(toSide, right, kSideSize));
		const bool videoInCentre = toCentre == video;
		document->OnShowControl(!videoInCentre);
		if (videoInCentre) {
			const QPoint corner(centrePage->width() - 44, centrePage->height() - 116);
			button->move(centrePage->mapToGlobal(corner));
			button->show();
		} else {
			button->hide();
		}
		DrainEvents();
		SyncWithDisplayServer();
		DrainEvents();
		return video->isVisible() && document->isVisible() &&
		       toCentre->width() > kSideSize.width() && toSide->size() == kSideSize;
	}
	bool PageShown() const { return document->IsWebPageShown(); }

private:
	QWidget window;
	QWidget *centrePage;
	QWidget *right;
	QVBoxLayout *centreLayout;
	QVBoxLayout *sideLayout;
	DocumentViewWidget *document;
	PlainVideoTile *video;
	QPushButton *button;
};

// One switch of the window, until the video's display exists again in its new place.
bool WindowSwitch(RudorEruzaMainWindow &window)
{
	const bool toVideo = !window.IsVideoInCentre();
	window.OnSwitchCenterView();
	DrainEvents();
	SyncWithDisplayServer();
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
	// The two sides take turns switch by switch, so that both meet the same machine; the
	// engine draws its frames throughout.
	std::vector<double> ours, plain;
	for (int i = 0; i < kSwitches; ++i) {
		QElapsedTimer clock;
		clock.start();
		if (!WindowSwitch(window)) {
			std::fprintf(stderr, "the window's switch did not complete\n");
			return false;
		}
		ours.push_back(Milliseconds(clock));
		DrainEvents();
		clock.start();
		if (!bare.Swap()) {
			std::fprintf(stderr, "the plain change of places did not show both "
					     "views at their sizes\n");
			return false;
		}
		plain.push_back(Milliseconds(clock));
		DrainEvents();
	}
	std::printf("switch of the centre view: median %.2f ms; the same change of places in plain "
		    "Qt: median %.2f ms (%d switches each)\n",
		    Median(ours), Median(plain), kSwitches);
	ratio = Median(ours) / Median(plain);
	return true;
}

// The longest gap between two turns of the GUI thread's event loop while the window
// switches every kStallIntervalMs, in milliseconds.
double LongestStallWhileSwitching(RudorEruzaMainWindow &window)
{
	int switches = 0;
	return LongestStallWhile(
	    [&] {
		    if (++switches > kStallSwitches)
			    return false;
		    window.OnSwitchCenterView();
		    return true;
	    },
	    kStallIntervalMs);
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
	roots.WriteEnglishGlobalIni();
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
			std::printf("ratio switch of video and document in the centre to the same "
				    "change of places in plain Qt: %.3f (goal <= 3)\n",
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
