#include "EngineEventObserve.h"
#include "LocalVideoView.h"
#include "OBSApp.h"
#include "OverlayMask.h"
#include "RemoteRtcVolume.h"
#include "RoomParticipants.h"
#include "ShownText.h"
#include "TileTestSupport.h"
#include "UserViewWidget.h"
#include "ViewControlWidget.h"
#include "ViewInfoWidget.h"

#include <QCursor>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <enginekit/testing/EngineProbe.h>

#include <algorithm>
#include <memory>

namespace
{

using Calls = std::vector<std::string>;

class TileViewTest : public TileFixture
{
protected:
	// A remote user's tile shown in the window at the given size, its overlays placed.
	std::unique_ptr<UserViewWidget> ShownTile(const SharedUserPtr &user, QSize size)
	{
		auto tile = std::make_unique<UserViewWidget>(user, window.get());
		tile->setGeometry(QRect(QPoint(20, 20), size));
		window->resize(800, 500);
		window->show();
		tile->show();
		EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
		Drain();
		return tile;
	}
	static QStringList ButtonNames(ViewControlWidget *control)
	{
		QStringList names;
		if (!control)
			return names;
		QGridLayout *grid = control->GetButtonGrid();
		for (int i = 0; i < grid->count(); ++i) {
			int row, column, rowSpan, columnSpan;
			grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
			names << QString("%1@%2,%3")
					 .arg(grid->itemAt(i)->widget()->objectName())
					 .arg(row)
					 .arg(column);
		}
		return names;
	}
	static QLabel *NickLabel(ViewInfoWidget *info, bool centred)
	{
		for (QLabel *label : info->findChildren<QLabel *>("nickName"))
			if ((label->alignment() == Qt::AlignCenter) == centred)
				return label;
		return nullptr;
	}
	bool SentContains(const std::string &part, int times = 1) const
	{
		int found = 0;
		for (const std::string &line : Sent())
			found += line.find(part) != std::string::npos;
		return found == times;
	}
};

} // namespace

TEST_F(TileViewTest, RemoteTileBindsItsWindowOnceAndUnbindsAtDestruction)
{
	SharedUserPtr user = AddGuest("g1", "guest", "Gus");
	auto *tile = new UserViewWidget(user, window.get());
	const std::string bound = Bound(tile, "g1");
	EXPECT_FALSE(tile->IsVideoMuted());
	EXPECT_EQ(ViewCalls(), Calls{bound});
	EXPECT_FALSE(tile->testAttribute(Qt::WA_PaintOnScreen));
	EXPECT_FALSE(window->testAttribute(Qt::WA_NativeWindow)) << "no native ancestors";
	delete tile;
	EXPECT_EQ(ViewCalls(), (Calls{bound, "SetRemoteUserView(0,g1)"}));
}

// A tile made again while its user's camera is off (the containers rebuild their tiles
// after a screen share, at a layout change) shows the camera-off sign on the tile's own
// background, not the stream's last picture: nothing is bound until the camera comes on.
TEST_F(TileViewTest, ATileMadeForAMutedCameraBindsOnlyWhenItComesOn)
{
	SharedUserPtr user = AddGuest("g1", "guest", "Gus");
	user->SetVideoMute(true);
	auto tile = ShownTile(user, QSize(640, 360));
	EXPECT_TRUE(tile->IsVideoMuted());
	const Calls calls = ViewCalls();
	EXPECT_EQ(std::count(calls.begin(), calls.end(), Bound(tile.get(), "g1")), 0);
	auto *sign = tile->GetInfoWidget()->findChild<QLabel *>("cameraOffSign");
	ASSERT_TRUE(sign);
	EXPECT_TRUE(QTest::qWaitFor([&] { return sign->isVisible(); }));

	EngineProbe::ClearCalls();
	tile->SetVideoMuted(false);
	EXPECT_EQ(ViewCalls(), (Calls{Bound(tile.get(), "g1"), "SetRemoteStreamType(0,g1)"}));
	EngineProbe::ClearCalls();
	tile.reset();
	EXPECT_EQ(ViewCalls(), Calls{"SetRemoteUserView(0,g1)"});
}

TEST_F(TileViewTest, StreamTypeFollowsTheSizeThreshold)
{
	SharedUserPtr user = AddGuest("g1", "guest", "Gus");
	auto tile = ShownTile(user, QSize(200, 100));
	EngineProbe::ClearCalls();
	struct Step {
		QSize size;
		Calls calls;
	} steps[] = {
	    {{297, 168}, {}},
	    {{298, 168}, {"SetRemoteStreamType(0,g1)"}},
	    {{640, 360}, {}},
	    {{297, 168}, {"SetRemoteStreamType(1,g1)"}},
	    {{298, 167}, {}},
	    {{298, 168}, {"SetRemoteStreamType(0,g1)"}},
	    {{298, 167}, {"SetRemoteStreamType(1,g1)"}},
	};
	for (const Step &step : steps) {
		EngineProbe::ClearCalls();
		tile->resize(step.size);
		EXPECT_EQ(ViewCalls(), step.calls) << step.size.width() << "x" << step.size.height();
	}
	EXPECT_EQ(tile->GetStreamType(), 1);
}

TEST_F(TileViewTest, UnmuteBindsAgainAndAsksForTheHighStream)
{
	SharedUserPtr user = AddGuest("g1", "guest", "Gus");
	auto tile = ShownTile(user, QSize(640, 360));
	ASSERT_EQ(tile->GetStreamType(), 0);
	EngineProbe::ClearCalls();
	tile->SetVideoMuted(true);
	EXPECT_EQ(ViewCalls(), Calls{"SetRemoteUserView(0,g1)"});
	EngineProbe::ClearCalls();
	tile->SetVideoMuted(false);
	EXPECT_EQ(ViewCalls(), (Calls{Bound(tile.get(), "g1"), "SetRemoteStreamType(0,g1)"}));

	// A small tile keeps its type and asks for nothing more.
	tile->resize(200, 100);
	tile->SetVideoMuted(true);
	EngineProbe::ClearCalls();
	tile->SetVideoMuted(false);
	EXPECT_EQ(ViewCalls(), Calls{Bound(tile.get(), "g1")});
}

TEST_F(TileViewTest, LocalViewNeverBindsAStream)
{
	LocalVideoView *view = window->mainView;
	view->CreateFloatWidgets();
	window->resize(640, 360);
	window->show();
	ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
	view->SetVideoMuted(true);
	view->SetVideoMuted(false);
	window->resize(200, 100);
	Drain();
	EXPECT_EQ(ViewCalls(), Calls{});
}

// The engine stops drawing into a tile's window before Qt destroys that window, also while
// the tile lives on, and draws into the window the tile has.
TEST_F(TileViewTest, ReplacedNativeWindowIsUnboundBeforeItGoes)
{
	QWidget other;
	other.resize(400, 300);
	other.show();
	SharedUserPtr user = AddGuest("g1", "guest", "Gus");
	auto tile = ShownTile(user, QSize(320, 180));

	// Moved into another window.
	EngineProbe::ClearCalls();
	tile->setParent(&other);
	tile->show();
	Drain();
	Calls calls = ViewCalls();
	if (!calls.empty()) {
		EXPECT_EQ(calls.back(), Bound(tile.get(), "g1"));
	}
	EXPECT_EQ(std::count(calls.begin(), calls.end(), "SetRemoteUserView(0,g1)"),
		  long(calls.size() / 2));

	// The window destroyed under the tile.
	EngineProbe::ClearCalls();
	QWindow *native = tile->windowHandle();
	native->destroy();
	EXPECT_EQ(ViewCalls(), Calls{"SetRemoteUserView(0,g1)"});
	native->create();
	tile.reset();
}

TEST_F(TileViewTest, ControlButtonsFollowTheRoles)
{
	struct Case {
		const char *local;
		const char *userType;
		int role; // 0: the type's own role
		QStringList buttons;
	} cases[] = {
	    {"teacher", "guest", 0,
	     {"sendMasterBtn@0,0", "sendDrawBtn@0,1", "muteAudioBtn@0,2", "muteVideoBtn@1,0",
	      "closeConnectBtn@1,1"}},
	    {"teacher", "guest", 3,
	     {"sendMasterBtn@0,0", "sendDrawBtn@0,1", "muteAudioBtn@0,2", "muteVideoBtn@1,0",
	      "closeConnectBtn@1,1"}},
	    {"teacher", "student", 0, {"muteAudioBtn@0,0", "muteVideoBtn@0,1", "closeConnectBtn@0,2"}},
	    {"teacher", "assistant", 0,
	     {"muteAudioBtn@0,0", "muteVideoBtn@0,1", "closeConnectBtn@0,2"}},
	    {"guest", "student", 0, {}},
	    {"guest", "guest", 0, {}},
	};
	for (const Case &c : cases) {
		SignIn(c.local);
		SharedUserPtr user = AddGuest(std::string("u-") + c.userType, c.userType, "Uma");
		if (c.role)
			EngineProbe::SetUserRole(*user, c.role);
		UserViewWidget tile(user, window.get());
		EXPECT_EQ(ButtonNames(tile.GetControlWidget()), c.buttons)
		    << c.local << " sees " << c.userType << " " << c.role;
		EXPECT_EQ(tile.GetOverlayStack()->count(), c.buttons.isEmpty() ? 1 : 2);
	}

	// Every user's own view gets the self buttons.
	for (const char *local : {"teacher", "guest", "student"}) {
		SignIn(local);
		LocalVideoView own(RoomClient::Instance()->GetLocalUser(), window.get());
		own.CreateFloatWidgets();
		EXPECT_EQ(ButtonNames(own.GetControlWidget()),
			  (QStringList{"muteAudioBtn@0,0", "muteVideoBtn@0,1", "mutePlaybackBtn@0,2"}))
		    << local;
	}
}

TEST_F(TileViewTest, ControlButtonsGrowWithTheOverlayWidth)
{
	SharedUserPtr user = AddGuest("g1", "guest", "Gus");
	ViewControlWidget control;
	control.CreateAccessButtons(user);
	control.show();
	struct Case {
		int width, edge, spacing;
	} cases[] = {{200, 24, 8}, {297, 24, 8}, {298, 32, 8}, {564, 32, 8}, {565, 48, 24}, {900, 48, 24}};
	for (const Case &c : cases) {
		control.resize(c.width, 300);
		for (QPushButton *button : control.findChildren<QPushButton *>())
			EXPECT_EQ(button->size(), QSize(c.edge, c.edge)) << c.width;
		EXPECT_EQ(control.GetButtonGrid()->horizontalSpacing(), c.spacing) << c.width;
	}
}

TEST_F(TileViewTest, InfoOverlaySizesFollowItsHeight)
{
	SharedUserPtr user = AddGuest("g1", "guest", "Gus");
	ViewInfoWidget info(false);
	info.SetUser(user);
	info.show();
	auto *access = info.findChild<QLabel *>("accessLabel");
	QLabel *bottom = NickLabel(&info, false);
	QLabel *centre = NickLabel(&info, true);
	// The level icon is square and stays small over a large picture (a main view).
	struct Case {
		int height, access, volume, labelHeight, labelPixels, centrePixels;
	} cases[] = {
	    {99, 16, 16, 18, 12, 16},  {100, 16, 20, 24, 14, 16}, {168, 16, 20, 24, 14, 16},
	    {169, 16, 20, 24, 14, 32}, {200, 24, 24, 32, 14, 32}, {299, 24, 24, 32, 14, 32},
	    {300, 32, 24, 40, 16, 32}, {720, 32, 24, 40, 16, 32},
	};
	for (const Case &c : cases) {
		info.resize(400, c.height);
		info.SetNickName("Gus");
		EXPECT_EQ(access->size(), QSize(c.access, c.access)) << c.height;
		EXPECT_EQ(info.GetVolumeWidget()->size(), QSize(c.volume, c.volume)) << c.height;
		EXPECT_EQ(bottom->height(), c.labelHeight) << c.height;
		EXPECT_EQ(bottom->font().pixelSize(), c.labelPixels) << c.height;
		EXPECT_EQ(centre->font().pixelSize(), c.centrePixels) << c.height;
		EXPECT_EQ(centre->height(), c.centrePixels + 4) << c.height;
	}
}

TEST_F(TileViewTest, LongNicknameIsElidedWithTheFullTextAsToolTip)
{
	const QString name = "A participant with a nickname far too long for any tile at all";
	SharedUserPtr user = AddGuest("g1", "guest", name.toStdString());
	ViewInfoWidget info(false);
	info.SetUser(user);
	info.show();
	info.resize(300, 300);
	info.SetNickName(name);
	QLabel *bottom = NickLabel(&info, false);
	QLabel *centre = NickLabel(&info, true);
	// The width less the level icon's (24) and 12.
	EXPECT_EQ(bottom->width(), 264);
	EXPECT_EQ(centre->width(), 276);
	for (QLabel *label : {bottom, centre}) {
		EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << label->text().toStdString();
		EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width());
		EXPECT_EQ(label->toolTip(), name);
	}
	info.SetNickName("Gus");
	EXPECT_EQ(bottom->text(), "Gus");
	EXPECT_EQ(bottom->toolTip(), QString());
	// Without a name of its own the user is named by its RTC id; a view without a user
	// clears the labels.
	info.SetNickName(QString());
	EXPECT_EQ(bottom->text(), "User g1");
	ViewInfoWidget anonymous(false);
	anonymous.resize(300, 300);
	anonymous.SetNickName(QString());
	EXPECT_EQ(NickLabel(&anonymous, false)->text(), QString());
	EXPECT_EQ(NickLabel(&anonymous, true)->text(), QString());
}

TEST_F(TileViewTest, AGuestKnownOnlyToTheRtcRoomIsNamedAndAMutedCameraIsSignedOff)
{
	// The RTC room reports a user the class room has not listed.
	ASSERT_TRUE(Join("30002"));
	SharedUserPtr user = Participants().RtcUsers()["30002"];
	ASSERT_TRUE(user);
	ASSERT_EQ(user->UserNickName(), "");
	auto tile = ShownTile(user, QSize(320, 180));
	ViewInfoWidget *info = tile->GetInfoWidget();
	QLabel *bottom = NickLabel(info, false);
	EXPECT_TRUE(bottom->isVisible());
	EXPECT_EQ(bottom->text(), "User 30002");

	// Its camera off: the name in the middle under the camera-off sign, both in the mask.
	tile->SetVideoMuted(true);
	QLabel *centre = NickLabel(info, true);
	auto *sign = info->findChild<QLabel *>("cameraOffSign");
	ASSERT_TRUE(sign);
	ASSERT_TRUE(QTest::qWaitFor([&] { return centre->isVisible() && sign->isVisible(); }));
	EXPECT_EQ(centre->text(), "User 30002");
	EXPECT_FALSE(bottom->isVisible());
	EXPECT_LT(sign->mapTo(info, QPoint(0, 0)).y(), centre->mapTo(info, QPoint(0, 0)).y());
	Drain();
	QStackedWidget *stack = tile->GetOverlayStack();
	EXPECT_TRUE(stack->mask().contains(sign->mapTo(stack, sign->rect().center())));
	EXPECT_TRUE(stack->mask().contains(centre->mapTo(stack, centre->rect().center())));

	// And on again: the sign goes.
	tile->SetVideoMuted(false);
	EXPECT_TRUE(QTest::qWaitFor([&] { return !sign->isVisible() && bottom->isVisible(); }));
}

// A nickname from the room that looks like markup shows as typed on the tile, in the bar
// and in the middle, whole or cut with the whole as tool tip.
TEST_F(TileViewTest, ANicknameThatLooksLikeMarkupShowsAsTyped)
{
	int n = 0;
	for (const QString &name : MarkupNames()) {
		const QString id = QString("m%1").arg(++n);
		SharedUserPtr user = AddGuest(id.toStdString(), "guest", name.toStdString());
		// Wide enough for the whole name, in the middle too (16 pixels at this height).
		ViewInfoWidget info(false);
		info.show();
		info.resize(900, 168);
		info.SetUser(user);
		for (bool centred : {false, true}) {
			QLabel *label = NickLabel(&info, centred);
			EXPECT_EQ(ShownText(label), name) << centred;
			EXPECT_EQ(label->toolTip(), QString()) << centred;
		}
		const QString wide = name + QString(" and more").repeated(20);
		info.SetNickName(wide);
		for (bool centred : {false, true}) {
			QLabel *label = NickLabel(&info, centred);
			EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << centred;
			EXPECT_TRUE(wide.startsWith(ShownText(label).chopped(1))) << centred;
			EXPECT_EQ(ShownText(label->toolTip()), wide) << centred;
		}
	}
}

TEST_F(TileViewTest, AccessLevelShowsTheLabelAndGatesTheDrawButton)
{
	SharedUserPtr user = AddGuest("g1", "guest", "Gus");
	auto tile = ShownTile(user, QSize(320, 180));
	auto *label = tile->GetInfoWidget()->findChild<QLabel *>("accessLabel");
	QPushButton *draw = tile->GetControlWidget()->GetSendDrawButton();
	struct Case {
		int level;
		bool shown;
		const char *access;
		bool drawEnabled;
	} cases[] = {{1, true, "1", true}, {3, true, "2", false}, {2, false, "", true},
		     {0, false, "", true}};
	for (const Case &c : cases) {
		tile->SetAccessLevel(c.level);
		EXPECT_EQ(label->isVisibleTo(tile->GetInfoWidget()), c.shown) << c.level;
		if (c.shown) {
			EXPECT_EQ(label->property("access").toString(), c.access) << c.level;
		}
		EXPECT_EQ(draw->isEnabled(), c.drawEnabled) << c.level;
	}
}

// The buttons send the request and keep their look until the room's event comes back.
TEST_F(TileViewTest, ButtonsSendRequestsAndFollowTheEvents)
{
	SharedUserPtr user = AddGuest("g1", "guest", "Gus");
	auto tile = ShownTile(user, QSize(320, 180));
	ViewControlWidget *control = tile->GetControlWidget();
	auto button = [&](const char *name) { return control->findChild<QPushButton *>(name); };

	tile->SetAccessLevel(3);
	button("sendMasterBtn")->click();
	EXPECT_TRUE(SentContains("\"type\": \"speaker\", \"status\": \"0\""))
	    << ::testing::PrintToString(Sent());
	tile->SetAccessLevel(1);
	button("sendMasterBtn")->click();
	button("sendDrawBtn")->click();
	EXPECT_TRUE(SentContains("\"type\": \"speaker\", \"status\": \"1\""));
	EXPECT_TRUE(SentContains("\"type\": \"paint\", \"status\": \"0\""));
	tile->SetAccessLevel(0);
	button("sendDrawBtn")->click();
	EXPECT_TRUE(SentContains("\"type\": \"paint\", \"status\": \"1\""));

	// Twice without an event in between: the same request twice.
	button("muteAudioBtn")->click();
	button("muteAudioBtn")->click();
	EXPECT_TRUE(SentContains("\"type\": \"audio\", \"mute\": true", 2))
	    << ::testing::PrintToString(Sent());
	EXPECT_FALSE(button("muteAudioBtn")->property("mute").toBool());
	tile->SetAudioMuted(true);
	EXPECT_TRUE(button("muteAudioBtn")->property("mute").toBool());
	button("muteAudioBtn")->click();
	EXPECT_TRUE(SentContains("\"type\": \"audio\", \"mute\": false"));

	button("muteVideoBtn")->click();
	EXPECT_TRUE(SentContains("\"type\": \"video\", \"mute\": true"));
	button("closeConnectBtn")->click();
	EXPECT_TRUE(SentContains("\"type\": \"voice\", \"status\": \"0\""));
	EXPECT_EQ(user->UserConnectStatus(), ConnectClosing);
}

TEST_F(TileViewTest, SelfButtonsMuteTheLocalUser)
{
	LocalVideoView *own = window->mainView;
	own->CreateFloatWidgets();
	window->resize(640, 360);
	window->show();
	ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
	ViewControlWidget *control = own->GetControlWidget();
	auto button = [&](const char *name) { return control->findChild<QPushButton *>(name); };

	// The room client mutes the microphone and posts the event the view follows.
	button("muteAudioBtn")->click();
	Drain();
	EXPECT_EQ(Count("OnLocalMuteAudio"), 1);
	EXPECT_TRUE(button("muteAudioBtn")->property("mute").toBool());
	EXPECT_TRUE(own->GetInfoWidget()->IsAudioMuted());

	button("mutePlaybackBtn")->click();
	Drain();
	EXPECT_EQ(Count("OnPlaybackMuted"), 1);
	EXPECT_TRUE(button("mutePlaybackBtn")->property("mute").toBool());

	// The camera goes through the main window.
	button("muteVideoBtn")->click();
	EXPECT_EQ(window->localVideoMutes, std::vector<bool>{true});
	EngineEventObserve::Instance()->PostLocalMuteVideo(true);
	Drain();
	EXPECT_TRUE(own->IsVideoMuted());
	EXPECT_TRUE(button("muteVideoBtn")->property("mute").toBool());
	EXPECT_TRUE(LocalVideoView::IsLocalVideoMuted() == room->GetLocalUser()->IsVideoMute());
}

TEST_F(TileViewTest, ConnectTextOnlyForALocalGuest)
{
	SignIn("guest");
	LocalVideoView own(RoomClient::Instance()->GetLocalUser(), window.get());
	own.CreateFloatWidgets();
	auto *label = own.GetInfoWidget()->findChild<QLabel *>("connectAccessLabel");
	EngineEventObserve::Instance()->PostLocalRtcRole(2);
	Drain();
	EXPECT_EQ(label->text(), "Waiting to connect");
	EXPECT_EQ(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
	EngineEventObserve::Instance()->PostLocalRtcRole(1);
	Drain();
	EXPECT_EQ(label->text(), QString());
	EXPECT_EQ(label->maximumWidth(), 0);
}

// Where a widget lies on the screen.
static QRect GlobalPlace(const QWidget *widget)
{
	return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// Another user's tile: the stack is a native child window of the tile, which X keeps above
// the picture and which goes wherever the tile goes.
TEST_F(TileViewTest, OverlayFollowsTheViewAndItsWindow)
{
	SharedUserPtr user = AddGuest("g1", "guest", "Gus");
	auto tile = ShownTile(user, QSize(320, 180));
	QStackedWidget *stack = tile->GetOverlayStack();
	ASSERT_TRUE(QTest::qWaitFor([&] { return stack->isVisible(); }));
	auto placed = [&] { return GlobalPlace(stack) == GlobalPlace(tile.get()); };
	EXPECT_TRUE(QTest::qWaitFor(placed));
	EXPECT_FALSE(stack->isWindow());
	EXPECT_EQ(stack->parentWidget(), tile.get());
	EXPECT_TRUE(stack->testAttribute(Qt::WA_NativeWindow));

	window->move(window->pos() + QPoint(37, 11));
	EXPECT_TRUE(QTest::qWaitFor(placed));
	EXPECT_EQ(stack->size(), QSize(320, 180));
	tile->resize(400, 225);
	EXPECT_TRUE(QTest::qWaitFor(placed));
	EXPECT_TRUE(QTest::qWaitFor([&] { return tile->GetInfoWidget()->size() == QSize(400, 225); }));

	// Hidden with its window; a show while the window stays hidden leaves it hidden.
	window->hide();
	EXPECT_FALSE(stack->isVisible());
	tile->hide();
	tile->show();
	EXPECT_FALSE(stack->isVisible());
	window->show();
	EXPECT_TRUE(QTest::qWaitFor([&] { return stack->isVisible(); }));
	tile->hide();
	EXPECT_FALSE(stack->isVisible());
	tile->show();
	EXPECT_TRUE(QTest::qWaitFor([&] { return stack->isVisible() && placed(); }));
}

// The local view, whose picture libobs draws into a window of its own inside the view's:
// the stack is a native child window of the view too, placed over the whole view by hand
// (the view's layout also holds its placeholder), and goes wherever the view goes.
TEST_F(TileViewTest, LocalOverlayIsANativeChildOverTheView)
{
	auto *own = new LocalVideoView(RoomClient::Instance()->GetLocalUser(), window.get());
	own->CreateFloatWidgets();
	own->setGeometry(20, 20, 320, 180);
	window->resize(800, 500);
	window->show();
	ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
	QStackedWidget *stack = own->GetOverlayStack();
	EXPECT_FALSE(stack->isWindow());
	EXPECT_EQ(stack->parentWidget(), own);
	EXPECT_TRUE(stack->testAttribute(Qt::WA_NativeWindow));
	auto placed = [&] { return stack->isVisible() && GlobalPlace(stack) == GlobalPlace(own); };
	EXPECT_TRUE(QTest::qWaitFor(placed));
	// Its pages are plain widgets of the stack's window, not windows of their own.
	EXPECT_EQ(own->GetInfoWidget()->internalWinId(), WId(0));
	EXPECT_EQ(own->GetControlWidget()->internalWinId(), WId(0));
	// The placeholder shares the view's layout, not the stack's place.
	own->ShowEmptyPlaceholder(QString(), QStringLiteral("No picture"));
	own->resize(400, 225);
	EXPECT_TRUE(QTest::qWaitFor(placed));
	EXPECT_EQ(stack->size(), QSize(400, 225));
	EXPECT_TRUE(QTest::qWaitFor([&] { return own->GetInfoWidget()->size() == QSize(400, 225); }));
	window->move(window->pos() + QPoint(37, 11));
	EXPECT_TRUE(QTest::qWaitFor(placed));
	window->hide();
	EXPECT_FALSE(stack->isVisible());
	window->show();
	EXPECT_TRUE(QTest::qWaitFor(placed));
}

TEST_F(TileViewTest, ControlsShowWhileThePointerIsOverTheTile)
{
	SharedUserPtr user = AddGuest("g1", "guest", "Gus");
	auto tile = ShownTile(user, QSize(320, 180));
	QWidget *control = tile->GetControlWidget();
	QCursor::setPos(tile->mapToGlobal(QPoint(300, 170)));
	tile->ShowControlIfHovered();
	EXPECT_TRUE(control->isVisibleTo(tile->GetOverlayStack()));
	QCursor::setPos(tile->mapToGlobal(QPoint(330, 90)));
	tile->ShowControlIfHovered();
	EXPECT_FALSE(control->isVisibleTo(tile->GetOverlayStack()));
	QCursor::setPos(tile->mapToGlobal(QPoint(10, 10)));
	tile->ShowControlIfHovered();
	EXPECT_TRUE(control->isVisibleTo(tile->GetOverlayStack()));
}

// Without a compositor the overlay window covers only its labels and buttons, never the
// middle of the picture.
TEST_F(TileViewTest, OverlayCoversOnlyItsLabelsAndButtons)
{
	SharedUserPtr user = AddGuest("g1", "guest", "Gus");
	auto tile = ShownTile(user, QSize(640, 360));
	tile->SetAccessLevel(1);
	QStackedWidget *stack = tile->GetOverlayStack();
	ASSERT_TRUE(QTest::qWaitFor([&] { return stack->isVisible() && !stack->mask().isEmpty(); }));
	Drain();
	const QRegion mask = stack->mask();
	qint64 area = 0;
	for (const QRect &rect : mask)
		area += qint64(rect.width()) * rect.height();
	EXPECT_LT(area, 640 * 360 / 8) << "the overlay covers too much of the picture";
	EXPECT_FALSE(mask.contains(QPoint(320, 180)));
	EXPECT_FALSE(mask.contains(QPoint(480, 300)));

	QLabel *nick = NickLabel(tile->GetInfoWidget(), false);
	const QPoint nickCentre = nick->mapTo(stack, QPoint(8, nick->height() / 2));
	EXPECT_TRUE(mask.contains(nickCentre));
	for (QPushButton *button : tile->GetControlWidget()->findChildren<QPushButton *>())
		EXPECT_TRUE(mask.contains(button->mapTo(stack, button->rect().center())))
		    << button->objectName().toStdString();
	// The level icon: its strokes, not the box around them.
	QWidget *volume = tile->GetInfoWidget()->GetVolumeWidget();
	const QRegion volumeBox(QRect(volume->mapTo(stack, QPoint(0, 0)), volume->size()));
	qint64 volumeArea = 0;
	for (const QRect &rect : mask & volumeBox)
		volumeArea += qint64(rect.width()) * rect.height();
	EXPECT_GT(volumeArea, 0);
	EXPECT_LT(volumeArea, volume->width() * volume->height() / 2);
	auto *access = tile->GetInfoWidget()->findChild<QLabel *>("accessLabel");
	EXPECT_TRUE(mask.contains(access->mapTo(stack, access->rect().center())));

	// The controls hidden: their place goes back to the picture.
	QPushButton *mute = tile->GetControlWidget()->findChild<QPushButton *>("muteAudioBtn");
	const QPoint muteCentre = mute->mapTo(stack, mute->rect().center());
	tile->GetControlWidget()->hide();
	EXPECT_TRUE(QTest::qWaitFor([&] { return !stack->mask().contains(muteCentre); }));

	// A muted user's nickname in the middle covers its text, not the width of the tile.
	tile->SetVideoMuted(true);
	QLabel *centre = NickLabel(tile->GetInfoWidget(), true);
	ASSERT_TRUE(QTest::qWaitFor([&] { return centre->isVisible(); }));
	Drain();
	const QRegion muted = stack->mask();
	EXPECT_TRUE(muted.contains(centre->mapTo(stack, centre->rect().center())));
	EXPECT_FALSE(muted.contains(centre->mapTo(stack, QPoint(2, centre->height() / 2))));
}

// The empty document's placeholder in the view's cell of the grid, the strip or the window:
// its text whole, in lines no wider than the button that shows them, the button inside the
// view; the icon gives way first.
TEST_F(TileViewTest, ThePlaceholdersTextShowsWholeInEveryCell)
{
	LocalVideoView *view = window->mainView;
	window->resize(800, 500);
	window->show();
	ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
	const QString text = QTStr("DocEmpty");
	view->ShowEmptyPlaceholder(":res/images/source/icon_document_empty.svg", text);
	QWidget *placeholder = view->GetPlaceholder();
	ASSERT_TRUE(placeholder);
	auto *button = placeholder->findChild<QToolButton *>("videoEmpty");
	ASSERT_TRUE(button);
	struct Cell {
		QSize size;
		int iconSide; // 0: smaller than the full 96; -1: either
	} cells[] = {{{640, 360}, 96}, {{320, 180}, 96}, {{300, 169}, -1}, {{227, 128}, 0}};
	for (const Cell &cell : cells) {
		view->setFixedSize(cell.size);
		ASSERT_TRUE(QTest::qWaitFor([&] { return placeholder->size() == cell.size; }));
		Drain();
		const std::string where =
		    std::to_string(cell.size.width()) + "x" + std::to_string(cell.size.height());
		EXPECT_TRUE(placeholder->rect().contains(button->geometry())) << where;
		EXPECT_LE(button->sizeHint().width(), button->width()) << where;
		EXPECT_LE(button->sizeHint().height(), button->height()) << where;
		const QFontMetrics metrics(button->font());
		const QStringList lines = button->text().split('\n');
		for (const QString &line : lines)
			EXPECT_LE(metrics.horizontalAdvance(line), button->width()) << where;
		EXPECT_EQ(lines.join(' '), text) << where;
		if (cell.iconSide > 0)
			EXPECT_EQ(button->iconSize().width(), cell.iconSide) << where;
		else if (cell.iconSide == 0)
			EXPECT_LT(button->iconSize().width(), 96) << where;
	}
	view->HideEmptyPlaceholder();
}

TEST_F(TileViewTest, PlaceholderIsShownOnceAndRemoved)
{
	LocalVideoView *view = window->mainView;
	window->resize(640, 360);
	window->show();
	view->ShowEmptyPlaceholder(":res/images/source/icon_video_empty.svg", "Nothing to show");
	view->ShowEmptyPlaceholder(":res/images/audio/speaker_on.svg", "Other");
	QWidget *placeholder = view->findChild<QWidget *>("videoEmptyWidget");
	ASSERT_NE(placeholder, nullptr);
	EXPECT_EQ(view->findChildren<QWidget *>("videoEmptyWidget").size(), 1);
	auto *button = placeholder->findChild<QToolButton *>("videoEmpty");
	EXPECT_EQ(button->text(), "Nothing to show");
	EXPECT_EQ(button->iconSize(), QSize(96, 96));
	EXPECT_FALSE(button->icon().isNull());
	EXPECT_TRUE(placeholder->testAttribute(Qt::WA_TransparentForMouseEvents));
	EXPECT_TRUE(QTest::qWaitFor([&] { return placeholder->geometry() == view->rect(); }));

	view->HideEmptyPlaceholder();
	EXPECT_EQ(view->GetPlaceholder(), nullptr);
	view->ShowEmptyPlaceholder(":res/images/source/icon_video_empty.svg", "Again");
	view->DestroyFloatWidgets();
	EXPECT_EQ(view->GetPlaceholder(), nullptr);
}
