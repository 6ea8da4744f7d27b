/*
 * Builds title bars under a recording owner widget and checks their labels, buttons, title
 * eliding, live state and window dragging. Tests that depend on the account feed a login reply to
 * the shared RoomManager before they build a bar, since the bar's buttons are checked right after
 * construction. InitConnections then gives the bar its owner, title and channel, and
 * FakeMainWindow's Hear connects the bar's signals to slots that append to one list. Comparing
 * that whole list also catches missing, extra or misordered calls.
 */
#include "ProcessServices.h"
#include "RoomManager.h"
#include "ShownText.h"
#include "TitleBar.h"
#include "WidgetTestHelpers.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QVBoxLayout>

#include <enginekit/LiveCoreEngine.h>

#include <util/config-file.h>

#include <gtest/gtest.h>

namespace
{

// The main window as the bar sees it: the slots it is wired to, recorded.
class FakeMainWindow : public QWidget
{
	Q_OBJECT

public:
	// One entry for each slot call, in order; a bool argument is written as 1 or 0, so switching
	// on gives "OnAlwaysOnTop(1)".
	QStringList calls;

public slots:
	void OnSelectMode() { calls << "OnSelectMode"; }
	void OnDeviceSettings() { calls << "OnDeviceSettings"; }
	void OnOpenHelper() { calls << "OnOpenHelper"; }
	void OnSystemSettings() { calls << "OnSystemSettings"; }
	void OnShareWatch() { calls << "OnShareWatch"; }
	void OnAlwaysOnTop(bool on) { calls << QString("OnAlwaysOnTop(%1)").arg(on); }
	void OnShowMaxRestore(bool max) { calls << QString("OnShowMaxRestore(%1)").arg(max); }

	// Connects the bar's buttons as the main window does.
	void Hear(TitleBar *bar)
	{
		connect(bar, &TitleBar::SelectModeClicked, this, &FakeMainWindow::OnSelectMode);
		connect(bar, &TitleBar::DeviceSettingsClicked, this,
			&FakeMainWindow::OnDeviceSettings);
		connect(bar, &TitleBar::HelperClicked, this, &FakeMainWindow::OnOpenHelper);
		connect(bar, &TitleBar::SystemSettingsClicked, this,
			&FakeMainWindow::OnSystemSettings);
		connect(bar, &TitleBar::ShareWatchClicked, this, &FakeMainWindow::OnShareWatch);
		connect(bar, &TitleBar::AlwaysOnTopClicked, this, &FakeMainWindow::OnAlwaysOnTop);
		connect(bar, &TitleBar::MaximizeToggled, this, &FakeMainWindow::OnShowMaxRestore);
	}
};

class TitleBarTest : public ::testing::Test
{
protected:
	// The services run before the body builds a bar, and stop only after the body's local widgets
	// are destroyed.
	void SetUp() override { ProcessServices::Start(); }
	void TearDown() override { ProcessServices::Stop(); }

	// Signs the room client in with a reply of these members.
	static void SignIn(const QJsonObject &changes)
	{
		// The defaults describe a complete teacher login, so a test names only the members it is
		// about. A key that is missing here, such as pushSharingEnabled, is added.
		QJsonObject reply{
		    {"status", "ok"},         {"needUpdate", "N"},  {"liveScene", "alone"},
		    {"account", "100001"},    {"nickname", "Demo"}, {"rtcType", "agora"},
		    {"InteractUid", "20001"}, {"role", "teacher"},  {"InteractNumLimit", 0}};
		for (auto it = changes.begin(); it != changes.end(); ++it)
			reply[it.key()] = it.value();
		std::string message;
		ASSERT_EQ(
		    RoomManager::GetInstance()->ParseLoginData(
			QJsonDocument(reply).toJson(QJsonDocument::Compact).toStdString(), message),
		    0);
	}

	template <typename T> static T *Part(TitleBar &bar, const char *name)
	{
		// Both the type and the object name must match; otherwise findChild returns null.
		return bar.findChild<T *>(name);
	}
};

// A title of at least this many pixels in the title label's font.
QString TitleOfWidth(TitleBar &bar, int pixels)
{
	// Text widths depend on the font, so the title is grown until it is wide enough instead of
	// being fixed. It can overshoot by part of one " m". Polish the bar first, so that the label
	// already has the style sheet's font.
	QLabel *label = bar.findChild<QLabel *>("titleName");
	QString title = "Class";
	while (label->fontMetrics().horizontalAdvance(title) < pixels)
		title += " m";
	return title;
}

} // namespace

TEST_F(TitleBarTest, Parts)
{
	TitleBar bar;
	EXPECT_EQ(Part<QLabel>(bar, "versionLabel")->text(), "4.3.1(64)");
	EXPECT_EQ(Part<QLabel>(bar, "liveLabel")->text(), "Not live");
	EXPECT_FALSE(Part<QLabel>(bar, "liveLabel")->property("live").toBool());
	// The bar is never shown here, so isVisible() would be false for every part. isHidden() tells
	// whether the part itself was hidden.
	EXPECT_TRUE(Part<QLabel>(bar, "recordLabel")->isHidden());
	for (const char *name :
	     {"helper", "settings", "shareWatch", "alwaysOnTop", "minimize", "maximize", "close"}) {
		auto *button = Part<QPushButton>(bar, name);
		ASSERT_TRUE(button) << name;
		EXPECT_EQ(button->size(), QSize(24, 24)) << name;
		EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor) << name;
	}
	EXPECT_EQ(Part<QPushButton>(bar, "alwaysOnTop")->toolTip(), "Keep on top");
	EXPECT_EQ(Part<QPushButton>(bar, "maximize")->toolTip(), "Maximize");
	EXPECT_EQ(Part<QPushButton>(bar, "devices")->text(), "Devices");
}

TEST_F(TitleBarTest, OutputModeAndShareButtonsFollowTheLoginData)
{
	// Neighbouring rows differ in what decides the button. A teacher with limit 0 gets it in
	// "alone" but not in "topclass"; with "ppt", limit 6 and pure RTC on, "trtc" gets it and
	// "urtc" does not.
	struct Case {
		const char *role;
		const char *scene;
		int limit;
		const char *pureRtc;
		const char *rtcType;
		bool selectMode;
	} cases[] = {
	    {"guest", "alone", 4, "N", "agora", false},
	    {"assistant", "topclass", 4, "N", "agora", false},
	    {"teacher", "alone", 0, "N", "agora", true},
	    {"teacher", "topclass", 4, "N", "trtc", true},
	    {"teacher", "ppt", 6, "N", "urtc", true},
	    {"teacher", "topclass", 0, "N", "trtc", false},
	    {"teacher", "ppt", 6, "Y", "urtc", false},
	    {"teacher", "ppt", 6, "Y", "trtc", true},
	};
	for (const Case &c : cases) {
		SignIn({{"role", c.role},
			{"liveScene", c.scene},
			{"InteractNumLimit", c.limit},
			{"pureRtcEnabled", c.pureRtc},
			{"rtcType", c.rtcType}});
		// The bar is built anew after each sign-in, so it starts from this row's login data.
		TitleBar bar;
		EXPECT_EQ(!Part<QPushButton>(bar, "selectModeBtn")->isHidden(), c.selectMode)
		    << c.role << " " << c.scene << " " << c.limit << " " << c.pureRtc;
	}
	for (bool sharing : {true, false}) {
		SignIn({{"pushSharingEnabled", sharing ? "Y" : "N"}});
		TitleBar bar;
		EXPECT_EQ(!Part<QPushButton>(bar, "shareWatch")->isHidden(), sharing);
	}
}

TEST_F(TitleBarTest, ChannelTitleIsElided)
{
	FakeMainWindow owner;
	TitleBar bar(&owner);
	bar.ensurePolished();
	auto *name = Part<QLabel>(bar, "titleName");
	// Measured after polishing, and used for the other bars below too, whose labels have the same
	// font.
	QFontMetrics metrics = name->fontMetrics();

	// 1,000 pixels leave 275 for the title: a longer one is cut, with the whole as tooltip.
	QString wide = TitleOfWidth(bar, 400);
	bar.resize(1000, 44);
	bar.InitConnections(&owner, wide, "100001");
	EXPECT_EQ(Part<QLabel>(bar, "channelLabel")->text(), "Channel 100001");
	EXPECT_NE(name->text(), wide);
	EXPECT_LE(metrics.horizontalAdvance(name->text()), 275);
	EXPECT_EQ(name->minimumWidth(), 275);
	EXPECT_EQ(name->toolTip(), wide);

	// One that fits stays whole, as wide as it needs.
	QString narrow = TitleOfWidth(bar, 200);
	TitleBar fits(&owner);
	fits.ensurePolished();
	fits.resize(1000, 44);
	fits.InitConnections(&owner, narrow, "100001");
	EXPECT_EQ(Part<QLabel>(fits, "titleName")->text(), narrow);
	// The title is 200 pixels or slightly more, under the 275 available, so the label takes the
	// text's own width and needs no tooltip.
	EXPECT_EQ(Part<QLabel>(fits, "titleName")->minimumWidth(),
		  metrics.horizontalAdvance(narrow));
	EXPECT_EQ(Part<QLabel>(fits, "titleName")->toolTip(), "");

	// 1,100 pixels and a title of 500: cut to 276.
	QString wider = TitleOfWidth(bar, 500);
	// The expected widths fit the bar's width less 725, held to 276: 1,000 pixels give 275, while
	// 1,100 would give 375 and are held to 276.
	TitleBar capped(&owner);
	capped.ensurePolished();
	capped.resize(1100, 44);
	capped.InitConnections(&owner, wider, "100001");
	EXPECT_EQ(Part<QLabel>(capped, "titleName")->minimumWidth(), 276);
	EXPECT_LE(metrics.horizontalAdvance(Part<QLabel>(capped, "titleName")->text()), 276);
	EXPECT_EQ(Part<QLabel>(capped, "titleName")->toolTip(), wider);

	// Narrower than 725: the whole title; a later resize elides again.
	owner.show();
	// A child added to a parent that is already visible stays hidden until its own show(). It has
	// to be visible for the later resize to reach it at once. The owner deletes it.
	auto *small = new TitleBar(&owner);
	small->show();
	small->resize(700, 44);
	small->InitConnections(&owner, wide, "100001");
	EXPECT_EQ(Part<QLabel>(*small, "titleName")->text(), wide);
	small->resize(1000, 44);
	EXPECT_NE(Part<QLabel>(*small, "titleName")->text(), wide);
	EXPECT_EQ(Part<QLabel>(*small, "titleName")->toolTip(), wide);
}

// The nickname and the channel come from the sign-in answer: what looks like markup shows
// as typed, whole or cut with the whole as tool tip.
TEST_F(TitleBarTest, TheServicesNamesShowAsTyped)
{
	FakeMainWindow owner;
	for (const QString &name : MarkupNames()) {
		// Narrower than 725 pixels, the bar shows the whole title.
		TitleBar bar(&owner);
		bar.ensurePolished();
		bar.resize(700, 44);
		bar.InitConnections(&owner, name, name);
		EXPECT_EQ(ShownText(Part<QLabel>(bar, "titleName")).toStdString(),
			  name.toStdString());
		EXPECT_EQ(ShownText(Part<QLabel>(bar, "channelLabel")).toStdString(),
			  ("Channel " + name).toStdString());

		// The filler alone is wider than the 275 pixels a 1,000-pixel bar leaves, so the title is
		// cut however short the name is.
		const QString wide = name + TitleOfWidth(bar, 400);
		TitleBar cut(&owner);
		cut.ensurePolished();
		cut.resize(1000, 44);
		cut.InitConnections(&owner, wide, "100001");
		EXPECT_NE(Part<QLabel>(cut, "titleName")->text(), wide);
		EXPECT_EQ(ShownText(Part<QLabel>(cut, "titleName")->toolTip()).toStdString(),
			  wide.toStdString());
	}
}

TEST_F(TitleBarTest, LiveStateAndModes)
{
	// The profile must be open before its config is fetched, because the recording label is
	// checked against a setting stored there.
	ASSERT_TRUE(LiveCoreEngine::GetEngine()->OpenProfile("RevaVeruvoviz.ini"));
	config_t *profile = LiveCoreEngine::GetEngine()->Config();
	SignIn({});
	TitleBar bar;
	auto *live = Part<QLabel>(bar, "liveLabel");
	auto *record = Part<QLabel>(bar, "recordLabel");
	auto *mode = Part<QPushButton>(bar, "selectModeBtn");

	// The setting changes while the bar already exists, so the bar has to read it when the live
	// begins and not once at construction.
	config_set_bool(profile, "BasicWindow", "RecordWhenStreaming", false);
	bar.OnLiveBegin();
	EXPECT_TRUE(live->property("live").toBool());
	EXPECT_EQ(live->text(), "LIVE");
	EXPECT_FALSE(mode->isEnabled());
	EXPECT_TRUE(record->isHidden());
	bar.OnLiveStop();
	EXPECT_FALSE(live->property("live").toBool());
	EXPECT_EQ(live->text(), "Not live");
	EXPECT_TRUE(mode->isEnabled());

	config_set_bool(profile, "BasicWindow", "RecordWhenStreaming", true);
	bar.OnLiveBegin();
	EXPECT_FALSE(record->isHidden());
	bar.OnLiveStop();
	EXPECT_TRUE(record->isHidden());

	// Mode 2 hides the live label and mode 1 has to bring it back on the same bar.
	bar.UpdateForMode(2);
	EXPECT_TRUE(live->isHidden());
	bar.UpdateForMode(1);
	EXPECT_FALSE(live->isHidden());
	LiveCoreEngine::GetEngine()->CloseEngine();
}

TEST_F(TitleBarTest, ButtonsReachTheOwner)
{
	// Sharing is switched on so that the shareWatch button is shown and can be clicked like the
	// others.
	SignIn({{"pushSharingEnabled", "Y"}});
	FakeMainWindow owner;
	auto *column = new QVBoxLayout(&owner);
	auto *bar = new TitleBar(&owner);
	column->addWidget(bar);
	owner.show();
	bar->InitConnections(&owner, "Demo", "100001");
	owner.Hear(bar);

	// alwaysOnTop is clicked twice because it is a toggle: the first click reports 1, the second
	// 0. maximize is clicked once and stays on, which the double clicks below start from.
	for (const char *name : {"selectModeBtn", "devices", "helper", "settings", "shareWatch",
				 "alwaysOnTop", "alwaysOnTop", "maximize"})
		QTest::mouseClick(Part<QPushButton>(*bar, name), Qt::LeftButton);
	EXPECT_EQ(owner.calls, (QStringList{"OnSelectMode", "OnDeviceSettings", "OnOpenHelper",
					    "OnSystemSettings", "OnShareWatch", "OnAlwaysOnTop(1)",
					    "OnAlwaysOnTop(0)", "OnShowMaxRestore(1)"}));
	EXPECT_EQ(Part<QPushButton>(*bar, "alwaysOnTop")->toolTip(), "Keep on top");
	// toggle() changes the checked state without a click, so the tooltip has to follow the state.
	// The calls are cleared afterwards, so nothing recorded here counts below.
	Part<QPushButton>(*bar, "alwaysOnTop")->toggle();
	EXPECT_EQ(Part<QPushButton>(*bar, "alwaysOnTop")->toolTip(), "Stop keeping on top");

	// A double click on the bar toggles maximize and its tooltip.
	owner.calls.clear();
	// The earlier click left maximize on, so the first double click reports 0 and the second turns
	// it on again.
	QTest::mouseDClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(400, 10));
	EXPECT_EQ(owner.calls, QStringList{"OnShowMaxRestore(0)"});
	EXPECT_EQ(Part<QPushButton>(*bar, "maximize")->toolTip(), "Maximize");
	QTest::mouseDClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(400, 10));
	EXPECT_EQ(Part<QPushButton>(*bar, "maximize")->toolTip(), "Restore");

	// Hear connects nothing for this button, so the bar itself has to close the window.
	QTest::mouseClick(Part<QPushButton>(*bar, "close"), Qt::LeftButton);
	EXPECT_FALSE(owner.isVisible());
}

TEST_F(TitleBarTest, DraggingMovesTheOwnerUnlessMaximized)
{
	FakeMainWindow owner;
	// Without a frame, pos() equals the top left corner given to setGeometry, so the positions
	// below can be compared exactly.
	owner.setWindowFlags(Qt::FramelessWindowHint);
	auto *column = new QVBoxLayout(&owner);
	// No margins, and a stretch below, keep the bar at the owner's top left corner. Its points are
	// then the owner's points too, and the minimum height of 44 puts y = 20 inside it.
	column->setContentsMargins(0, 0, 0, 0);
	auto *bar = new TitleBar(&owner);
	bar->setMinimumHeight(44);
	column->addWidget(bar);
	column->addStretch();
	owner.setGeometry(100, 100, 1000, 600);
	owner.show();
	bar->InitConnections(&owner, "Demo", "100001");

	// The global position is worked out at each call, from where the window is at that moment.
	auto send = [&](QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
		SendMouse(bar, type, bar->mapToGlobal(local), buttons);
	};
	send(QEvent::MouseButtonPress, QPoint(500, 20), Qt::LeftButton);
	// The press was at global (600, 120) and this move is at (630, 160), so the window goes 30
	// right and 40 down, from (100, 100) to (130, 140).
	send(QEvent::MouseMove, QPoint(530, 60), Qt::LeftButton);
	send(QEvent::MouseButtonRelease, QPoint(530, 60), Qt::NoButton);
	EXPECT_EQ(owner.pos(), QPoint(130, 140));

	owner.showMaximized();
	// Read after maximizing, so the check holds wherever the platform places a maximized window.
	QPoint maximized = owner.pos();
	send(QEvent::MouseButtonPress, QPoint(500, 20), Qt::LeftButton);
	send(QEvent::MouseMove, QPoint(530, 60), Qt::LeftButton);
	EXPECT_EQ(owner.pos(), maximized);
}

#include "TitleBarTest.moc"
