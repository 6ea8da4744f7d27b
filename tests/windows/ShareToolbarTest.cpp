// The share dialog's floating toolbar with the X pointer: it slides up to a sliver when the
// mouse leaves it and down again when the mouse comes (not while its monitor menu is open,
// and in every sharing session of the program), its start button is usable again after
// the live was stopped from it, after a declined stop and after a stop the room refuses,
// and every text on it is whole in every state of the live.

#include "ScreenShareFixture.h"
#include "BasicMsgBox.h"
#include "EngineEventObserve.h"
#include "OBSApp.h"
#include "RoomClient.h"
#include "ScreenshotFolder.h"
#include "ToolBarSlide.h"

#include <QCursor>
#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <enginekit/LiveEngineUser.h>
#include <enginekit/testing/EngineProbe.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QX11Info>

#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>

#include <xcb/xcb.h>

#include <X11/Xlib.h>

namespace
{

// What crossed the pointer's way lately, as the X server and Qt told it, for a failure: the
// X server's crossing and focus events for the program's windows, and Qt's enter, leave,
// activation, grab, show and hide events of its top-level windows.
class CrossingLog : public QObject, public QAbstractNativeEventFilter
{
public:
	CrossingLog()
	{
		clock.start();
		qApp->installNativeEventFilter(this);
		qApp->installEventFilter(this);
	}
	~CrossingLog() override
	{
		qApp->removeNativeEventFilter(this);
		qApp->removeEventFilter(this);
	}
	std::string Text() const
	{
		std::string text;
		for (const std::string &line : lines)
			text += "\n  " + line;
		return text;
	}

	bool nativeEventFilter(const QByteArray &type, void *message, long *) override
	{
		if (type != "xcb_generic_event_t")
			return false;
		const auto *event = static_cast<const xcb_generic_event_t *>(message);
		const uint8_t kind = event->response_type & 0x7f;
		const auto *bytes = static_cast<const uint8_t *>(message);
		if (kind == XCB_ENTER_NOTIFY || kind == XCB_LEAVE_NOTIFY) {
			const auto *crossing =
			    static_cast<const xcb_enter_notify_event_t *>(message);
			Add(std::string("X core ") +
			    (kind == XCB_ENTER_NOTIFY ? "enter" : "leave") + " window " +
			    std::to_string(crossing->event) + " mode " +
			    std::to_string(crossing->mode) + " detail " +
			    std::to_string(crossing->detail));
		} else if (kind == XCB_GE_GENERIC) {
			// An XInput 2 event: its type, then (for crossings and focus) the mode,
			// the detail and the window it is for.
			uint16_t xiType = 0;
			uint32_t window = 0;
			std::memcpy(&xiType, bytes + 8, sizeof xiType);
			std::memcpy(&window, bytes + 24, sizeof window);
			static const char *names[] = {"enter", "leave", "focus in", "focus out"};
			if (xiType >= 7 && xiType <= 10) {
				Add(std::string("X input ") + names[xiType - 7] + " window " +
				    std::to_string(window) + " mode " + std::to_string(bytes[18]) +
				    " detail " + std::to_string(bytes[19]));
			}
		}
		return false;
	}
	bool eventFilter(QObject *watched, QEvent *event) override
	{
		switch (event->type()) {
		case QEvent::Enter:
		case QEvent::Leave:
		case QEvent::WindowActivate:
		case QEvent::WindowDeactivate:
		case QEvent::GrabMouse:
		case QEvent::UngrabMouse:
		case QEvent::Show:
		case QEvent::Hide:
			if (watched->isWidgetType() &&
			    static_cast<QWidget *>(watched)->isWindow()) {
				auto *widget = static_cast<QWidget *>(watched);
				Add("Qt " + std::to_string(int(event->type())) + " to " +
				    widget->metaObject()->className() + " " +
				    widget->objectName().toStdString() + " window " +
				    std::to_string(widget->internalWinId()));
			}
			break;
		default:
			break;
		}
		return false;
	}

private:
	void Add(const std::string &line)
	{
		lines.push_back(std::to_string(clock.elapsed()) + " ms " + line);
		if (lines.size() > 80)
			lines.pop_front();
	}
	QElapsedTimer clock;
	std::deque<std::string> lines;
};

class ShareToolbarTest : public ScreenShareTest
{
protected:
	void SetUp() override
	{
		ScreenShareTest::SetUp();
		crossings = std::make_unique<CrossingLog>();
	}
	void TearDown() override
	{
		crossings.reset();
		if (SharedUserPtr local = RoomClient::LocalUser())
			EngineProbe::SetUserRole(*local, RoleMaster);
		ScreenShareTest::TearDown();
	}
	static QPoint Away() { return QPoint(960, 700); }
	// The pointer onto the toolbar; says so on the log when the toolbar heard nothing of
	// its arrival, with what the X server and Qt told of it.
	static void PointerOntoToolbar(MonitorLiveDialog *dialog)
	{
		if (!PointerOnToolbar(dialog))
			std::fprintf(stderr,
				     "the toolbar heard nothing of the pointer's arrival: %s\n",
				     Where(dialog).c_str());
	}
	static void PointerAway() { QCursor::setPos(Away()); }
	// Waits until the toolbar is up, keeping the pointer away from it: the pointer is the
	// shared display's, and a test running beside this one may move it back over the
	// toolbar, which rightly keeps the toolbar down.
	static ::testing::AssertionResult UpWithPointerAway(MonitorLiveDialog *dialog,
							    int timeoutMs)
	{
		int movedBack = 0;
		const bool up = ProcessEventsUntil(
		    [&] {
			    if (QCursor::pos() != Away()) {
				    ++movedBack;
				    PointerAway();
			    }
			    return Up(dialog);
		    },
		    timeoutMs);
		if (up)
			return ::testing::AssertionSuccess();
		return ::testing::AssertionFailure()
		       << Where(dialog) << "; the pointer was moved back away " << movedBack
		       << " times";
	}
	static std::unique_ptr<CrossingLog> crossings;
	// Where the toolbar and the pointer are, for a failure.
	static std::string Where(MonitorLiveDialog *dialog)
	{
		const QRect toolbar = dialog->ToolBarWindow()->geometry();
		const QPoint pointer = QCursor::pos();
		return "the toolbar at " + std::to_string(toolbar.x()) + "," +
		       std::to_string(toolbar.y()) + " is " + std::to_string(toolbar.width()) +
		       "x" + std::to_string(toolbar.height()) + " in slide state " +
		       std::to_string(int(ToolBarSlide::CurrentState())) + ", the pointer at " +
		       std::to_string(pointer.x()) + "," + std::to_string(pointer.y()) +
		       ", under it for X " + UnderPointer(dialog) +
		       (dialog->ToolBarWindow()->underMouse() ? ", for Qt inside it"
							      : ", for Qt outside it") +
		       ", toolbar window " +
		       std::to_string(dialog->ToolBarWindow()->internalWinId()) +
		       ", mouse grabber " +
		       (QWidget::mouseGrabber() ? QWidget::mouseGrabber()->metaObject()->className()
						: "none") +
		       ", popup " +
		       (QApplication::activePopupWidget()
			    ? QApplication::activePopupWidget()->metaObject()->className()
			    : "none") +
		       ", modal " +
		       (QApplication::activeModalWidget()
			    ? QApplication::activeModalWidget()->metaObject()->className()
			    : "none") +
		       "; lately:" + (crossings ? crossings->Text() : std::string());
	}
	// Which of the program's windows the X server has under the pointer.
	static std::string UnderPointer(MonitorLiveDialog *dialog)
	{
		Display *display = QX11Info::display();
		Window root = 0, child = 0;
		int rootX = 0, rootY = 0, x = 0, y = 0;
		unsigned int mask = 0;
		XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY,
			      &x, &y, &mask);
		if (!child)
			return "the root";
		if (child == dialog->ToolBarWindow()->winId())
			return "the toolbar";
		for (QWidget *window : QApplication::topLevelWidgets()) {
			if (window->internalWinId() == child)
				return std::string(window->metaObject()->className()) + " " +
				       window->objectName().toStdString();
		}
		return "another program's window " + std::to_string(child);
	}
};

std::unique_ptr<CrossingLog> ShareToolbarTest::crossings;

TEST_F(ShareToolbarTest, TheToolbarSlidesUpWhenTheMouseLeavesAndDownWhenItComes)
{
	OpenWindow();
	PointerAway();
	QPointer<MonitorLiveDialog> dialog = Share();
	ASSERT_TRUE(dialog);
	const int height = Frame(dialog)->height();
	ASSERT_EQ(height, 60);
	EXPECT_EQ(dialog->ToolBarWindow()->y(), 0);

	// With the mouse elsewhere it goes up by itself, leaving a sliver at the screen's top.
	ASSERT_TRUE(UpWithPointerAway(dialog, 8000));
	EXPECT_EQ(dialog->ToolBarWindow()->y(), 0);
	// The mouse on the sliver brings it down; leaving takes it up again.
	PointerOntoToolbar(dialog);
	ASSERT_TRUE(ProcessEventsUntil([&] { return Down(dialog); }, 5000))
	    << "the toolbar did not come down under the mouse: " << Where(dialog);
	PointerAway();
	// Leaving takes it up at once; should the leave be lost (another program's window
	// mapped under the pointer takes it), the two seconds' timer does. Each activation of
	// the toolbar, which other programs' windows on the shared display can bring about,
	// starts that timer again.
	ASSERT_TRUE(UpWithPointerAway(dialog, 10000))
	    << "the toolbar stayed down when the mouse left";

	// The monitor menu open: neither leaving nor the time hides the toolbar under it.
	PointerOntoToolbar(dialog);
	ASSERT_TRUE(ProcessEventsUntil([&] { return Down(dialog); }, 5000)) << Where(dialog);
	dialog->ToolBarWindow()->findChild<QToolButton *>("newMonitorBtn")->click();
	ASSERT_TRUE(ProcessEventsUntil([&] { return dialog->MonitorMenu()->isVisible(); }, 3000));
	PointerAway();
	EXPECT_FALSE(
	    ProcessEventsUntil([&] { return !Down(dialog); }, ToolBarSlide::autoHideMs + 500))
	    << "the toolbar went up under its open menu";
	// Once the menu is closed the time takes it up.
	dialog->MonitorMenu()->close();
	EXPECT_TRUE(UpWithPointerAway(dialog, 10000));

	// The next share's toolbar slides just the same, whatever the last one was doing.
	CloseShare(dialog);
	dialog = Share();
	ASSERT_TRUE(dialog);
	EXPECT_EQ(dialog->ToolBarWindow()->height(), height);
	EXPECT_TRUE(UpWithPointerAway(dialog, 8000)) << "the second share's toolbar never went up";
	PointerOntoToolbar(dialog);
	EXPECT_TRUE(ProcessEventsUntil([&] { return Down(dialog); }, 5000)) << Where(dialog);
	CloseShare(dialog);
}

// A mouse that crosses the sliver quickly is gone before the toolbar is down: the toolbar
// comes down and then goes up by the two seconds' timer, instead of staying down for good.
// The enter and the leave go to the toolbar as Qt delivers them, so that the leave comes
// while the slide runs whatever the shared pointer does.
TEST_F(ShareToolbarTest, AMouseGoneBeforeTheToolbarIsDownStillTakesItUp)
{
	OpenWindow();
	PointerAway();
	QPointer<MonitorLiveDialog> dialog = Share();
	ASSERT_TRUE(dialog);
	ASSERT_TRUE(UpWithPointerAway(dialog, 8000));

	QWidget *toolbar = dialog->ToolBarWindow();
	const QPointF inside(toolbar->width() / 2, 1);
	QEnterEvent enter(inside, inside, toolbar->mapToGlobal(inside.toPoint()));
	QApplication::sendEvent(toolbar, &enter);
	ASSERT_EQ(ToolBarSlide::CurrentState(), ToolBarSlide::State::Showing);
	QEvent leave(QEvent::Leave);
	QApplication::sendEvent(toolbar, &leave);

	EXPECT_TRUE(ProcessEventsUntil([&] { return Down(dialog); }, 5000)) << Where(dialog);
	EXPECT_TRUE(UpWithPointerAway(dialog, ToolBarSlide::autoHideMs + 3000))
	    << "the toolbar stayed down after the mouse had gone";
	CloseShare(dialog);
}

TEST_F(ShareToolbarTest, TheStartButtonIsUsableAgainAfterAStopADeclinedStopAndARefusedStop)
{
	AnswerEndLiveMyself();
	// Recording: the live of the host's own that the room watches least.
	QTemporaryDir folder;
	LiveCoreEngine::GetEngine()->ResetOutputMode(OutputModeRecord);
	OpenWindow();
	config_set_string(Profile(), "SimpleOutput", "FilePath",
			  folder.path().toUtf8().constData());
	QPointer<MonitorLiveDialog> dialog = Share();
	ASSERT_TRUE(dialog);
	QPushButton *start = dialog->ToolBarWindow()->findChild<QPushButton *>("startLiveBtn");
	QPushButton *close = dialog->ToolBarWindow()->findChild<QPushButton *>("closeButton");
	ASSERT_TRUE(start->isEnabled());
	EXPECT_EQ(start->property("mode").toString(), "start");
	start->click();
	ASSERT_TRUE(WaitForEvent("OnRoomStart")) << "the room never took the output";
	ASSERT_TRUE(ProcessEventsUntil([&] { return start->isEnabled(); }));
	EXPECT_EQ(start->property("mode").toString(), "stop");

	const struct {
		const char *what;
		bool confirmed;
		int role;
		bool stops;
	} cases[] = {
	    {"a declined stop", false, RoleMaster, false},
	    // Only the host may end a recording: for anyone else the room does nothing.
	    {"a stop the room refuses", true, RoleGuest, false},
	    {"a stop", true, RoleMaster, true},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		EngineProbe::SetUserRole(*RoomClient::LocalUser(), c.role);
		bool asked = false;
		WhenShown<BasicMsgBox>([&](BasicMsgBox *box) {
			asked = true;
			EXPECT_FALSE(start->isEnabled()) << "the button takes a second click";
			box->findChild<QDialogButtonBox *>("buttonBox")
			    ->button(c.confirmed ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)
			    ->click();
		});
		start->click();
		EXPECT_TRUE(asked);
		if (c.stops) {
			ASSERT_TRUE(WaitForEvent("OnRoomStop")) << "the live never ended";
		}
		EXPECT_TRUE(ProcessEventsUntil([&] { return start->isEnabled(); }, 5000))
		    << "the start button stays disabled";
		EXPECT_TRUE(close->isEnabled());
		EXPECT_EQ(start->property("mode").toString(), c.stops ? "start" : "stop");
		EXPECT_EQ(LiveCoreEngine::GetEngine()->StreamingActive(), !c.stops);
		if (!c.stops) {
			EXPECT_TRUE(Events("OnRoomStop").isEmpty());
		}
	}
	EngineProbe::SetUserRole(*RoomClient::LocalUser(), RoleMaster);
	CloseShare(dialog);
}

// The texts of the toolbar's labels and buttons that do not fit the room their widget
// has, each with its widths.
QStringList CutTexts(QWidget *toolbar)
{
	QStringList cut;
	auto check = [&](QWidget *widget, const QString &text, int room) {
		const int needed = widget->fontMetrics().horizontalAdvance(text);
		if (widget->isVisible() && !text.isEmpty() && room < needed)
			cut << QString("\"%1\" needs %2 px and has %3")
				   .arg(text)
				   .arg(needed)
				   .arg(room);
	};
	for (QLabel *label : toolbar->findChildren<QLabel *>())
		check(label, label->text(), label->contentsRect().width());
	for (QPushButton *button : toolbar->findChildren<QPushButton *>()) {
		QStyleOptionButton option;
		option.initFrom(button);
		option.text = button->text();
		check(button, button->text(),
		      button->style()
			  ->subElementRect(QStyle::SE_PushButtonContents, &option, button)
			  .width());
	}
	for (QToolButton *button : toolbar->findChildren<QToolButton *>())
		check(button, button->text(), button->contentsRect().width());
	return cut;
}

// Each state of the live shows every text of the toolbar whole, and the toolbar keeps the
// width it was placed with: not live, live with its clock, reconnecting while the room is
// lost or the push to the server fails, live again, and ended.
// <build>/screenshots/share-toolbar-<state>.png.
TEST_F(ShareToolbarTest, EveryTextOfTheToolbarIsWholeInEveryStateOfTheLive)
{
	OpenWindow();
	QPointer<MonitorLiveDialog> dialog = Share();
	ASSERT_TRUE(dialog);
	QWidget *toolbar = dialog->ToolBarWindow();
	// Down for the pictures, whatever the pointer does.
	auto *slide = dialog->findChild<ToolBarSlide *>();
	ASSERT_TRUE(slide);
	slide->AutoHideTimer()->stop();
	auto *clock = toolbar->findChild<QLabel *>("durationLabel");
	EngineEventObserve *hub = EngineEventObserve::Instance();
	auto *engineSide = static_cast<IEngineEventHandler *>(hub);
	const int width = toolbar->width();
	ScreenshotFolder shots;

	const struct {
		const char *state;
		std::function<void()> enter;
		QString clock; // empty: the live's time
	} states[] = {
	    {"not-live", [] {}, QTStr("NoLiveStart")},
	    {"live", [&] { hub->PostRoomStart(true, 0); }, QString()},
	    {"room-lost", [&] { hub->PostClientDisconnect("lost"); }, QTStr("LiveReconnecting")},
	    {"room-back", [&] { hub->PostClientLogin(); }, QString()},
	    {"push-failing", [&] { engineSide->OnRtmpConnectStatus(2); },
	     QTStr("LiveReconnecting")},
	    {"push-works", [&] { engineSide->OnRtmpConnectStatus(3); }, QString()},
	    {"ended", [&] { hub->PostRoomStop(0); }, QTStr("NoLiveStart")},
	};
	for (const auto &state : states) {
		SCOPED_TRACE(state.state);
		state.enter();
		EXPECT_TRUE(ProcessEventsUntil([&] {
			return state.clock.isEmpty() ? clock->text().count(':') == 2
						     : clock->text() == state.clock;
		})) << clock->text().toStdString();
		QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
		slide->Show();
		EXPECT_TRUE(ProcessEventsUntil([&] { return Down(dialog); }, 5000))
		    << Where(dialog);
		EXPECT_EQ(CutTexts(toolbar).join("; ").toStdString(), "");
		EXPECT_EQ(toolbar->width(), width);
		shots.Take(toolbar, QString("share-toolbar-") + state.state);
	}
	CloseShare(dialog);
}

} // namespace
