/*
 * Drives the output control by calling its event handlers directly, then reads back the button's
 * text, enabled state and "mode" property and the statistics line's text and congestion level.
 * Tests get their control from Make, which sets role and output mode on shared state before
 * building the widget. The engine outlives a test, so TearDown puts the mode back to CDN.
 * Behaviour that depends on time is checked by running the event loop up to a limit.
 */
#include "EngineEventObserve.h"
#include "EventLoopWait.h"
#include "OBSApp.h"
#include "OutputControlWidget.h"
#include "OutputStatisWidget.h"
#include "RoomFixture.h"

#include <QApplication>
#include <QEnterEvent>
#include <QPushButton>

#include <enginekit/LiveCoreEngine.h>

#include <memory>

// The output control without a window: the button's states by role and output mode, the
// live clock, the network line and its floating panel.

namespace
{

void ProcessEventsFor(int ms)
{
	// The condition never holds, so the loop runs for the full time. Timers keep firing meanwhile,
	// which lets a test show that something does not change.
	ProcessEventsUntil([] { return false; }, ms);
}

class OutputControlTest : public RoomStateFixture
{
protected:
	void TearDown() override
	{
		// The widget goes first, while the engine and the room state it was built on are still set
		// up.
		control.reset();
		LiveCoreEngine::GetEngine()->ResetOutputMode(OutputModeCDN);
		RoomStateFixture::TearDown();
	}

	// Role and mode must be in place before construction, because the first test reads the button
	// straight after it. The fixture owns the returned control; another Make destroys it, so
	// pointers taken from Button() or Statis() are then stale.
	OutputControlWidget *Make(const char *userType, int mode)
	{
		SignIn(userType);
		LiveCoreEngine::GetEngine()->ResetOutputMode(mode);
		control = std::make_unique<OutputControlWidget>();
		return control.get();
	}
	QPushButton *Button() const { return control->StreamButton(); }
	OutputStatisWidget *Statis() const { return control->Statis(); }

	std::unique_ptr<OutputControlWidget> control;
};

TEST_F(OutputControlTest, ButtonStartsByRoleAndMode)
{
	// In RTC mode the teacher alone gets an enabled start button. In CDN and record modes guest
	// and assistant get the master button too.
	const struct {
		const char *userType;
		int mode;
		const char *text;
		bool enabled;
	} cases[] = {
	    {"teacher", OutputModeRTC, "MasterStart", true},
	    {"guest", OutputModeRTC, "SlaveStart", false},
	    {"assistant", OutputModeRTC, "SlaveStart", false},
	    {"guest", OutputModeCDN, "MasterStart", true},
	    {"assistant", OutputModeRecord, "MasterStart", true},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(std::string(c.userType) + " in mode " + std::to_string(c.mode));
		Make(c.userType, c.mode);
		EXPECT_EQ(Button()->text(), QTStr(c.text));
		EXPECT_EQ(Button()->isEnabled(), c.enabled);
		EXPECT_EQ(Button()->property("mode").toString(), "start");
		EXPECT_EQ(Statis()->NetworkText(), QTStr("NoLiveStart"));
	}
}

TEST_F(OutputControlTest, ClockShowsTheLiveTimeAtOnce)
{
	Make("teacher", OutputModeCDN);
	Button()->setEnabled(false);
	// The argument is in milliseconds: 3723000 ms is 3723 s, or 1 h, 2 min and 3 s. The button was
	// disabled beforehand so that the enabled state below can only come from this call.
	control->OnLiveStart(3723000);
	EXPECT_EQ(Button()->text(), QTStr("MasterStop") + "\n01:02:03");
	EXPECT_TRUE(Button()->isEnabled());
	EXPECT_EQ(Button()->property("mode").toString(), "end");
	// The clock moves on by itself.
	EXPECT_TRUE(
	    ProcessEventsUntil([&] { return Button()->text().endsWith("01:02:04"); }, 3000));

	// This takes seconds, not milliseconds, and hours neither wrap at 24 nor stop at two digits.
	EXPECT_EQ(OutputControlWidget::FormatLiveTime(100 * 3600), "100:00:00");
	EXPECT_EQ(OutputControlWidget::FormatLiveTime(59), "00:00:59");
}

TEST_F(OutputControlTest, GuestInRtcSeesTheSlaveClockOnADisabledButton)
{
	Make("guest", OutputModeRTC);
	control->OnLiveStart(5000);
	EXPECT_EQ(Button()->text(), QTStr("SlaveStop") + "\n00:00:05");
	EXPECT_FALSE(Button()->isEnabled());
	control->OnLiveStop();
	EXPECT_EQ(Button()->text(), QTStr("SlaveStart"));
	EXPECT_FALSE(Button()->isEnabled());
}

TEST_F(OutputControlTest, StopReturnsTheButtonAndTheNetworkLine)
{
	Make("teacher", OutputModeCDN);
	control->OnLiveStart(0);
	// Moves the line to level 3 first, so the return to level 1 after the stop is a visible
	// change.
	Statis()->OnRTCNeworkQuality(3);
	Button()->setEnabled(false);
	control->OnLiveStop();
	EXPECT_EQ(Button()->text(), QTStr("MasterStart"));
	EXPECT_TRUE(Button()->isEnabled());
	EXPECT_EQ(Button()->property("mode").toString(), "start");
	EXPECT_EQ(Statis()->NetworkText(), QTStr("NoLiveStart"));
	EXPECT_EQ(Statis()->CongestLevel(), 1);
	// The clock stopped with the live.
	const QString text = Button()->text();
	// Longer than one clock second, so a clock still running would have changed the text.
	ProcessEventsFor(1200);
	EXPECT_EQ(Button()->text(), text);
}

TEST_F(OutputControlTest, NetworkStateFromRtcQualityAndCdnCongestion)
{
	Make("teacher", OutputModeCDN);
	OutputStatisWidget *statis = Statis();
	// Level 0 is the worst state, not the mildest: qualities 3 and 4 share a text, and only the
	// level tells them apart.
	const struct {
		int quality;
		const char *text;
		int level;
	} rtc[] = {{0, "NoLiveStart", 1},
		   {1, "NetworkStatusExcellent", 1},
		   {2, "NetworkStatusGeneral", 2},
		   {3, "NetworkStatusBad", 3},
		   {4, "NetworkStatusBad", 0}};
	for (const auto &c : rtc) {
		statis->OnRTCNeworkQuality(c.quality);
		EXPECT_EQ(statis->NetworkText(), QTStr(c.text)) << c.quality;
		EXPECT_EQ(statis->CongestLevel(), c.level) << c.quality;
	}
	// Out of range: no text of its own, the state stays.
	statis->OnRTCNeworkQuality(5);
	statis->OnRTCNeworkQuality(-1);
	EXPECT_EQ(statis->NetworkText(), QTStr("NetworkStatusBad"));
	EXPECT_EQ(statis->CongestLevel(), 0);

	// The CDN statistics name the state their congestion level gives.
	const struct {
		// With 0.4% dropped and nothing late, the frames count as level 1, so the congestion value
		// comes through unchanged.
		int congestion;
		const char *text;
	} cdn[] = {{1, "NetworkStatusExcellent"},
		   {2, "NetworkStatusGeneral"},
		   {3, "NetworkStatusBad"},
		   {0, "NetworkStatusBad"}};
	for (const auto &c : cdn) {
		statis->OnCDNStreamStats(800.0, 0.4, false, c.congestion);
		EXPECT_EQ(statis->NetworkText(), QTStr(c.text)) << c.congestion;
		EXPECT_EQ(statis->CongestLevel(), c.congestion);
	}
	EXPECT_EQ(statis->FramesText(), QTStr("DropedFrames").arg("0.4"));
}

// The line never says "Excellent" while the stream loses frames: the worse of congestion,
// dropped frames (under 1% / 5% / 15% / more) and frames rendered late holds. A recording
// shows that it records, with the frames' state as its icon.
TEST_F(OutputControlTest, NetworkStateFollowsDroppedAndLateFrames)
{
	// Levels rank 1, 2, 3, 0 from best to worst, so a plain maximum would fail: 20% dropped gives
	// 0, which beats congestion 2. Exactly 1.0% already counts as level 2. Recording rows ignore
	// congestion, as 0 there still yields level 1.
	const struct {
		int mode;
		double dropped;
		bool lagging;
		int congestion;
		const char *text;
		int level;
	} cases[] = {
	    {OutputModeCDN, 0.9, false, 1, "NetworkStatusExcellent", 1},
	    {OutputModeCDN, 1.0, false, 1, "NetworkStatusGeneral", 2},
	    {OutputModeCDN, 12.345, false, 1, "NetworkStatusBad", 3},
	    {OutputModeCDN, 65.0, false, 1, "NetworkStatusBad", 0},
	    {OutputModeCDN, 0.0, true, 1, "NetworkStatusGeneral", 2},
	    {OutputModeCDN, 2.0, false, 3, "NetworkStatusBad", 3},
	    {OutputModeCDN, 20.0, false, 2, "NetworkStatusBad", 0},
	    {OutputModeRecord, 0.0, false, 0, "LocalRecording", 1},
	    {OutputModeRecord, 0.0, true, 0, "LocalRecording", 2},
	    {OutputModeRecord, 30.0, false, 1, "LocalRecording", 0},
	};
	Make("teacher", OutputModeCDN);
	for (const auto &c : cases) {
		// The mode changes under a living widget, so the text has to follow the engine's current
		// mode, not the one at construction.
		LiveCoreEngine::GetEngine()->ResetOutputMode(c.mode);
		Statis()->OnCDNStreamStats(800.0, c.dropped, c.lagging, c.congestion);
		EXPECT_EQ(Statis()->NetworkText(), QTStr(c.text)) << c.dropped << "% " << c.mode;
		EXPECT_EQ(Statis()->CongestLevel(), c.level) << c.dropped << "% " << c.mode;
	}
	Statis()->OnCDNStreamStats(800.0, 12.345, false, 1);
	EXPECT_EQ(Statis()->FramesText(), QTStr("DropedFrames").arg("12.3"));
}

TEST_F(OutputControlTest, StatisticsArriveThroughTheHub)
{
	Make("teacher", OutputModeCDN);
	EngineEventObserve *hub = EngineEventObserve::Instance();
	static_cast<IEngineEventHandler *>(hub)->OnCDNStreamStats(1000.0, 2.0, false, 2);
	// Posted after the CDN figures, which alone would give level 2. Level 0 below therefore shows
	// that this event arrived, while the frames text still comes from the CDN call.
	hub->PostRTCNeworkQuality(4);
	Drain();
	EXPECT_EQ(Statis()->FramesText(), QTStr("DropedFrames").arg("2.0"));
	EXPECT_EQ(Statis()->CongestLevel(), 0);
	// Gone with its widget: an event after that reaches nobody.
	control.reset();
	// Nothing is left to read back; the test passes if delivery does not touch the destroyed
	// widget.
	hub->PostRTCNeworkQuality(2);
	Drain();
}

TEST_F(OutputControlTest, PanelFloatsBesideTheLineWhileTheMouseIsOver)
{
	Make("teacher", OutputModeCDN);
	control->resize(120, 120);
	control->show();
	OutputStatisWidget *statis = Statis();
	QWidget *panel = statis->Panel();
	EXPECT_TRUE(statis->CpuText().startsWith("CPU: "));
	EXPECT_TRUE(statis->CpuText().endsWith("%"));

	QEvent enter(QEvent::Enter);
	// sendEvent delivers synchronously and needs no real pointer movement, so the panel can be
	// checked at once.
	QApplication::sendEvent(statis, &enter);
	ASSERT_TRUE(panel->isVisible());
	// The line's bottom right corner: the panel's left edge starts there and its bottom edge is
	// level with it.
	const QPoint corner = statis->mapToGlobal(QPoint(statis->width(), statis->height()));
	EXPECT_EQ(panel->x(), corner.x());
	EXPECT_EQ(panel->y() + panel->height(), corner.y());

	QEvent leave(QEvent::Leave);
	QApplication::sendEvent(statis, &leave);
	// Into the panel before the delay ends: it stays.
	QApplication::sendEvent(panel, &enter);
	ProcessEventsFor(500);
	EXPECT_TRUE(panel->isVisible());
	QApplication::sendEvent(panel, &leave);
	EXPECT_TRUE(ProcessEventsUntil([&] { return !panel->isVisible(); }, 2000));
}

} // namespace
