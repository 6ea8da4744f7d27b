/*
 * Checks the participant list from the engine's user records down to the painted row. Most tests
 * sign in a local user, add users through the fixture, change a record and post the matching
 * engine event. They then read the result back as shown nicknames, as the item data of a row or as
 * what the view painted. Setting a value on a record does not reorder the list; the posted event
 * does, so the setter has to come before the post. The connect controls are also tested alone, as
 * a plain state object without a list.
 */
#include "ParticipantTestSupport.h"

#include "EngineEventObserve.h"
#include "OBSApp.h"
#include "ShownText.h"
#include "UserListItemDelegate.h"
#include "UserSortFilterProxyModel.h"
#include "UsersListModel.h"
#include "UsersListView.h"
#include "ViewInfoWidget.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <enginekit/LiveCoreEngine.h>
#include <enginekit/testing/EngineProbe.h>

#include <gtest/gtest.h>

#include <utility>

namespace
{

EngineEventObserve *Hub()
{
	return EngineEventObserve::Instance();
}

} // namespace

TEST_F(ParticipantListFixture, SameUserAddedTwiceGivesOneRowAndUnlistedRemovalsChangeNothing)
{
	SignInAs("teacher");
	// Each call makes a separate record with the same id "a", so the test can tell a match by id
	// from a match by object.
	auto record = [](const char *nick) {
		SharedUserPtr user = CreateLiveUser();
		user->SetUniqueId("a");
		user->SetNickName(nick);
		return user;
	};
	SharedUserPtr anna = record("Anna");
	Hub()->PostAddLiveUser(anna);
	// A second record of the same id is not listed: the row keeps its own record.
	Hub()->PostAddLiveUser(record("Anna again"));
	EXPECT_EQ(ShownNicks(), QStringList({"Self", "Anna"}));

	// This record was never added. Neither its removal nor a status change may drop a row or
	// create one, so the count stays at Self and Anna.
	SharedUserPtr stranger = CreateLiveUser();
	stranger->SetUniqueId("x");
	Hub()->PostRemoveLiveUser(stranger);
	Hub()->PostConnectStatusChanged(stranger, ConnectWaiting);
	EXPECT_EQ(list->SourceModel()->rowCount(), 2);

	Hub()->PostRemoveLiveUser(anna);
	EXPECT_EQ(ShownNicks(), QStringList({"Self"}));
	// Listed again under the same id after leaving.
	Hub()->PostAddLiveUser(record("Anna"));
	EXPECT_EQ(ShownNicks(), QStringList({"Self", "Anna"}));
}

TEST_F(ParticipantListFixture, RowsFollowTheEngineOrderAndMoveWhenRefreshed)
{
	SignInAs("teacher");
	Add("c", "student", "Cleo");
	SharedUserPtr bob = Add("b", "student", "Bob");
	Add("g", "guest", "Gus", ConnectOnStage);
	// Bob stands before Cleo although he was added after her, so the order is not the order of
	// arrival.
	EXPECT_EQ(ShownNicks(), QStringList({"Self", "Gus", "Bob", "Cleo"}));

	// Only the refresh event makes the list read the changed record.
	bob->SetConnectStaus(ConnectWaiting);
	EXPECT_EQ(ShownNicks(), QStringList({"Self", "Gus", "Bob", "Cleo"}));
	bob->SetNickName("Zack");
	// The nickname event makes the list read the whole record, including the waiting status set
	// earlier without an event. That status keeps Zack above Cleo, although Z sorts after C.
	Hub()->PostNicknameChanged(bob, "Zack");
	EXPECT_EQ(ShownNicks(), QStringList({"Self", "Gus", "Zack", "Cleo"}));
	// With the status gone, Zack and Cleo are ranked by nickname, so he drops below her. The ids
	// cannot be what decides, as his is "b" and hers is "c".
	bob->SetConnectStaus(ConnectNone);
	Hub()->PostConnectStatusChanged(bob, ConnectNone);
	EXPECT_EQ(ShownNicks(), QStringList({"Self", "Gus", "Cleo", "Zack"}));
}

TEST_F(ParticipantListFixture, SearchShowsOnlyHitsAndSwitchesBackWithoutRebuildingRows)
{
	SignInAs("teacher");
	SharedUserPtr anna = Add("a", "student", "Anna");
	Add("b", "student", "Bob");
	SharedUserPtr abe = Add("c", "student", "Abe");
	// Plain pointers are kept so that the comparison at the end is by record and by position, not
	// by equal content.
	QList<LiveEngineUser *> items;
	for (int row = 0; row < list->SourceModel()->rowCount(); ++row)
		items << list->SourceModel()->UserAt(row).get();

	// The spies are created after the users were added, so they count only what the search switch
	// causes.
	QSignalSpy rowChanges(list->SourceModel(), &QAbstractItemModel::dataChanged);
	QSignalSpy rowsGone(list->SourceModel(), &QAbstractItemModel::rowsRemoved);
	QSignalSpy rowsMade(list->SourceModel(), &QAbstractItemModel::rowsInserted);
	QSignalSpy layouts(list->SourceModel(), &QAbstractItemModel::layoutChanged);
	// The search marks live on the user records. They are set first, then the event announces
	// them, and only the search mode makes the list filter by them.
	anna->SetUserSearch(true);
	abe->SetUserSearch(true);
	Hub()->PostSearchUser();
	list->SetSearchMode(true);
	// Self carries no search mark and is hidden like Bob. The hits keep the sorted order, so Abe
	// comes first although Anna was added before him.
	EXPECT_EQ(ShownNicks(), QStringList({"Abe", "Anna"}));
	list->SetSearchMode(false);
	EXPECT_EQ(ShownNicks(), QStringList({"Self", "Abe", "Anna", "Bob"}));

	// The switch filtered the rows again without touching a row of the model.
	EXPECT_EQ(rowChanges.count(), 0);
	EXPECT_EQ(rowsGone.count() + rowsMade.count() + layouts.count(), 0);
	QList<LiveEngineUser *> after;
	for (int row = 0; row < list->SourceModel()->rowCount(); ++row)
		after << list->SourceModel()->UserAt(row).get();
	EXPECT_EQ(after, items);
}

TEST_F(ParticipantListFixture, RowShowsAccessForbidMarkAndShortenedTexts)
{
	SignInAs("teacher");
	QFontMetrics metrics(list->font());
	// Master access outranks draw access: with both set, the row shows "2" and the master tool
	// tip. A null key stands for a row without a mark, which then has no text, no tool tip and an
	// empty rectangle.
	struct Case {
		int draw, master;
		const char *access;
		const char *toolTipKey;
	} cases[] = {
	    {1, 0, "1", "DrawAccess"},
	    {0, 1, "2", "MasterAccess"},
	    {1, 1, "2", "MasterAccess"},
	    {0, 0, "", nullptr},
	};
	int n = 0;
	for (const Case &c : cases) {
		// The counter goes up here, before the checks, so a failure message numbers the cases from
		// 1 while the user ids start at "u0".
		SharedUserPtr user = Add("u" + std::to_string(n++), "student", "Ann");
		user->SetDrawAccess(c.draw);
		user->SetMasterAccess(c.master);
		Hub()->PostRemoteDrawAccess(user, user->UserAccessLevel());
		UsersListItem item = list->ItemOfUser(user);
		EXPECT_EQ(item.access, c.access) << n;
		EXPECT_EQ(item.accessToolTip, c.toolTipKey ? QTStr(c.toolTipKey) : QString()) << n;
		EXPECT_EQ(item.accessRect.isEmpty(), !c.toolTipKey) << n;
		if (c.toolTipKey) {
			EXPECT_EQ(item.ToolTipAt(item.accessRect.center()), QTStr(c.toolTipKey));
		}
	}

	SharedUserPtr banned = Add("f", "student", "Fay");
	banned->SetForbitSpeak(true);
	Hub()->PostForbitSpeak(banned, true);
	UsersListItem item = list->ItemOfUser(banned);
	EXPECT_EQ(item.nickShown, "Fay[" + QTStr("HasForbit") + "]");
	// The mark is added to the shown nickname, but the text still fits, and a tool tip exists only
	// for a shortened text.
	EXPECT_TRUE(item.nickToolTip.isEmpty());

	const QString longNick = "Maximilian Alexander Fitzgerald-Whitmore of Westminster";
	SharedUserPtr wordy = Add("w", "student", longNick.toStdString());
	// No event follows this change, yet the item fetched next already carries the role text.
	wordy->SetUserActor("Distinguished visiting professor");
	item = list->ItemOfUser(wordy);
	// A long nickname is shortened in the middle: its start and its end both survive around one
	// ellipsis character, U+2026. The tool tip holds the full text.
	EXPECT_TRUE(item.nickShown.startsWith("Maxi"));
	EXPECT_TRUE(item.nickShown.endsWith("minster"));
	EXPECT_TRUE(item.nickShown.contains(QChar(0x2026)));
	EXPECT_EQ(item.nickToolTip, longNick);
	EXPECT_EQ(item.ToolTipAt(item.nickRect.center()), longNick);
	// The width is measured with the list's own font, as the shortened text has to fit the
	// rectangle it is drawn in.
	EXPECT_LE(metrics.horizontalAdvance(item.nickShown), item.nickRect.width());
	// The role text keeps 52 pixels at most, shortened at the right.
	EXPECT_TRUE(item.roleShown.startsWith("Dis"));
	EXPECT_TRUE(item.roleShown.endsWith(QChar(0x2026)));
	EXPECT_EQ(item.roleToolTip, "Distinguished visiting professor");

	// Pat was given no role text, so no space is set aside for one and the nickname starts 16
	// pixels from the left.
	SharedUserPtr plain = Add("p", "student", "Pat");
	item = list->ItemOfUser(plain);
	EXPECT_TRUE(item.roleRect.isEmpty());
	EXPECT_EQ(item.nickRect.left(), 16);
}

// A nickname and a role from the room that look like markup show as typed in the tool tip
// the list shows over a shortened one.
TEST_F(ParticipantListFixture, TheToolTipShowsTheRoomsTextsAsTyped)
{
	SignInAs("teacher");
	int n = 0;
	for (const QString &name : MarkupNames()) {
		// The repeated suffix adds 90 characters, which makes the nickname too long for the row
		// whatever the markup name is.
		const QString nick = name + QString(" and more").repeated(10);
		const QString role = name + " visiting professor";
		SharedUserPtr user = Add("m" + std::to_string(++n), "student", nick.toStdString());
		user->SetUserActor(role.toStdString());
		Repaint();
		const UsersListItem item = list->ItemOfUser(user);
		// Without a shortened text the list has no tool tip to show and the checks below would
		// prove nothing, so the test stops here.
		ASSERT_FALSE(item.nickToolTip.isEmpty())
		    << "the nickname fits: no tool tip to show";
		ASSERT_FALSE(item.roleToolTip.isEmpty()) << "the role fits: no tool tip to show";
		for (const auto &part :
		     {std::make_pair(item.nickRect, nick), std::make_pair(item.roleRect, role)}) {
			// A help event needs the same point twice, in the viewport's coordinates and in the
			// screen's. The item's rectangles already are in viewport coordinates.
			const QPoint at = part.first.center();
			QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
			QApplication::sendEvent(list->viewport(), &help);
			ASSERT_TRUE(QToolTip::isVisible()) << part.second.toStdString();
			EXPECT_EQ(ShownText(QToolTip::text()), part.second);
			QToolTip::hideText();
		}
	}
}

TEST_F(ParticipantListFixture, RowsAreThirtyTwoHighAndAsWideAsTheList)
{
	SignInAs("teacher");
	for (int i = 0; i < 30; ++i)
		Add("u" + std::to_string(i), "student", "User " + std::to_string(i));
	// Thirty added users and Self make 31 rows. The count is waited for, so the indexes taken
	// below are valid.
	ASSERT_TRUE(QTest::qWaitFor([&] { return list->model()->rowCount() == 31; }, 5000));
	QModelIndex first = list->model()->index(0, 0);
	QModelIndex last = list->model()->index(30, 0);
	list->scrollTo(last);
	// The first row is measured while the view is scrolled to the last one, so the size must not
	// depend on the scroll position.
	for (QModelIndex index : {first, last}) {
		QRect rect = list->visualRect(index);
		EXPECT_EQ(rect.height(), 32);
		EXPECT_EQ(rect.width(), list->viewport()->width());
	}
	// The more button keeps its margin from the visible right edge.
	UsersListItem item = list->PaintedItem(last, list->visualRect(last));
	// QRect::right() is the last pixel inside the rectangle, hence the added 1. In a viewport 300
	// wide, the button ends at pixel 283, and 283 + 1 = 300 - 16.
	EXPECT_EQ(item.moreRect.right() + 1, list->viewport()->width() - 16);
}

// Connect controls of one row, as the host sees them.
TEST(PermitState, FollowsTheEngineAndTheConnectStatus)
{
	// The steps form one sequence over a single state object, so their order matters. Invited
	// after waiting leaves the button area visible, while the same invited status after none
	// leaves it hidden. Moving or inserting a step can change what the following ones must expect.
	struct Step {
		bool active;
		int status;
		bool guestWait;
		int role;
		bool raiseHand, visible, connecting, leave;
	} steps[] = {
	    // Not streaming: nothing, whatever the status.
	    {false, ConnectWaiting, true, RoleAudience, false, false, false, false},
	    {true, ConnectWaiting, false, RoleAudience, true, true, false, false},
	    {true, ConnectInvited, false, RoleAudience, false, true, true, false},
	    {true, ConnectOnStage, false, RoleAudience, false, true, false, true},
	    {true, ConnectClosing, false, RoleAudience, false, true, true, true},
	    {true, ConnectNone, false, RoleAudience, false, false, true, true},
	    // Being connected straight from nothing: the button area stays hidden.
	    {true, ConnectInvited, false, RoleAudience, false, false, true, true},
	    // A guest asks without a raised hand unless it waits.
	    {true, ConnectWaiting, false, RoleGuest, false, true, false, false},
	    {true, ConnectWaiting, true, RoleGuest, true, true, false, false},
	    {false, ConnectOnStage, false, RoleGuest, false, false, false, false},
	};
	PermitState state;
	int n = 0;
	for (const Step &s : steps) {
		// Every step differs from the one before it, so a change has to be reported each time, for
		// the first step on a fresh state too.
		EXPECT_TRUE(state.Update(s.active, s.status, s.guestWait, s.role)) << n;
		EXPECT_EQ(state.raiseHand, s.raiseHand) << n;
		EXPECT_EQ(state.visible, s.visible) << n;
		// The connecting and leave values are compared only while streaming with a connect status.
		// In the ConnectNone step, the two true values in the table are therefore not checked.
		if (s.active && s.status != ConnectNone) {
			EXPECT_EQ(state.connecting, s.connecting) << n;
			EXPECT_EQ(state.leave, s.leave) << n;
		}
		++n;
	}
	// The same state again changes nothing, so a clicked button keeps its animation.
	state = PermitState();
	state.Update(true, ConnectWaiting, false, RoleAudience);
	// This marks the button as connecting before the engine has reported anything. The repeated
	// waiting status must return false and leave that mark alone; the invited status is a real
	// change and starts the animation.
	state.ShowConnecting();
	EXPECT_FALSE(state.Update(true, ConnectWaiting, false, RoleAudience));
	EXPECT_TRUE(state.connecting);
	EXPECT_FALSE(state.animating);
	EXPECT_TRUE(state.Update(true, ConnectInvited, false, RoleAudience));
	EXPECT_TRUE(state.ShowsAnimation());
}

TEST_F(ParticipantListFixture, ConnectControlsOnlyForTheHostWhileStreaming)
{
	// The controls need both a teacher and a running stream, so the two other cases each take one
	// of these away.
	struct Case {
		const char *localType;
		bool active;
		bool controls;
	} cases[] = {{"teacher", true, true}, {"teacher", false, false}, {"guest", true, false}};
	for (const Case &c : cases) {
		// The fixture is rebuilt by hand so that no user or row is left from the previous case.
		// The calls stay paired, because gtest runs SetUp before the body and TearDown after it.
		TearDown();
		SetUp();
		SignInAs(c.localType);
		EngineProbe::ForceActive(c.active ? 1 : 0);
		SharedUserPtr asking = Add("a", "student", "Ann", ConnectWaiting);
		SharedUserPtr onStage = Add("b", "student", "Ben", ConnectOnStage);
		Repaint();
		UsersListItem ann = list->ItemOfUser(asking);
		UsersListItem ben = list->ItemOfUser(onStage);
		EXPECT_EQ(ann.permit.raiseHand, c.controls) << c.localType << c.active;
		EXPECT_EQ(ann.permit.visible, c.controls) << c.localType << c.active;
		EXPECT_EQ(ben.permit.visible, c.controls) << c.localType << c.active;
		// The more button depends on the local user's type alone: a teacher who is not streaming
		// still has it, without any connect controls.
		EXPECT_EQ(ann.moreVisible, std::string(c.localType) == "teacher");
		if (c.controls) {
			EXPECT_FALSE(ann.permit.leave);
			EXPECT_TRUE(ben.permit.leave);
		}
	}
}

TEST_F(ParticipantListFixture, ConnectingAnimationExistsOnlyWhileARowShowsIt)
{
	SignInAs("teacher");
	EngineProbe::ForceActive(1);
	// The waiting status sorts Ann above the fifty users without one, which keeps her row near the
	// top, where it gets painted.
	SharedUserPtr ann = Add("a", "student", "Ann", ConnectWaiting);
	for (int i = 0; i < 50; ++i)
		Add("u" + std::to_string(i), "student", "User " + std::to_string(i));
	Repaint();
	EXPECT_FALSE(list->HasConnectingAnimation());

	ann->SetConnectStaus(ConnectInvited);
	Hub()->PostConnectStatusChanged(ann, ConnectInvited);
	Repaint();
	EXPECT_TRUE(list->HasConnectingAnimation());
	EXPECT_FALSE(list->ConnectingFrame().isNull());

	ann->SetConnectStaus(ConnectOnStage);
	Hub()->PostConnectStatusChanged(ann, ConnectOnStage);
	Repaint();
	EXPECT_TRUE(list->ItemOfUser(ann).permit.leave);
	// The animation may outlive the repaint for a moment, so its end is waited for instead of
	// checked at once.
	EXPECT_TRUE(QTest::qWaitFor([&] { return !list->HasConnectingAnimation(); }, 2000));

	// A row straight from nothing to being connected shows no animation: none is made.
	SharedUserPtr user = list->model()->index(40, 0).data(Qt::UserRole).value<SharedUserPtr>();
	// This user skips the waiting status. For that path the button area stays hidden, so there is
	// nowhere to show an animation.
	user->SetConnectStaus(ConnectInvited);
	Hub()->PostConnectStatusChanged(user, ConnectInvited);
	Repaint();
	EXPECT_FALSE(list->HasConnectingAnimation());
}

TEST_F(ParticipantListFixture, AnRtcUserTheRoomHasNotNamedYetGoesByItsRtcId)
{
	SignInAs("teacher");
	EngineProbe::ForceActive(1);
	// The RTC channel reports a user before the room's lists have named it.
	room->OnRtcUserJoin("r9");
	SharedUserPtr rtc = room->FindUser("r9");
	ASSERT_TRUE(rtc);
	// The empty nickname is the condition for the fallback: the row then shows the RtcUserName
	// text with the id "r9" filled in.
	ASSERT_TRUE(rtc->UserNickName().empty());
	UsersListItem item = list->ItemOfUser(rtc);
	EXPECT_EQ(item.nickShown, QTStr("RtcUserName").arg("r9"));
	// Its tile names it alike.
	ViewInfoWidget tileInfo(false);
	tileInfo.resize(320, 180);
	tileInfo.SetUser(rtc);
	EXPECT_EQ(tileInfo.GetNickName(), item.nickShown);

	// The connect list names it: the row shows the nickname.
	room->OnConnectListComplete(true, R"({"joinList": [{"loginId": "L9", "userId": "r9",
		"nick": "Nina", "userType": "guest"}], "waitList": [], "master": ""})");
	// The room fills in the record it already had for "r9", so the pointer taken before the reply
	// now has the name.
	ASSERT_EQ(rtc->UserNickName(), "Nina");
	EXPECT_EQ(list->ItemOfUser(rtc).nickShown, "Nina");
	// One hit means that the naming did not add a second row for the same user.
	EXPECT_EQ(ShownNicks().count("Nina"), 1);
}

TEST_F(ParticipantListFixture, OneUsersUpdateRepaintsItsRowOnly)
{
	// The list's delegate, counting the rows it paints.
	class Counting : public UserListItemDelegate
	{
	public:
		using UserListItemDelegate::UserListItemDelegate;
		void paint(QPainter *painter, const QStyleOptionViewItem &option,
			   const QModelIndex &index) const override
		{
			++painted;
			UserListItemDelegate::paint(painter, option, index);
		}
		// Mutable because paint() is const in the delegate interface.
		mutable int painted = 0;
	};
	auto *counting = new Counting(list.get());
	list->setItemDelegate(counting);
	SignInAs("teacher");
	std::vector<SharedUserPtr> users;
	// The nicknames run from "User 10" to "User 49". With two digits in each, sorting by text
	// gives the same order as sorting by number.
	for (int i = 0; i < 40; ++i)
		users.push_back(
		    Add("u" + std::to_string(i), "student", "User " + std::to_string(i + 10)));
	Repaint();
	// Makes sure that painting goes through the counting delegate at all; otherwise a count of 0
	// for the hidden row would mean nothing.
	ASSERT_GT(counting->painted, 10);

	for (int row : {3, 35}) {
		SharedUserPtr user =
		    list->model()->index(row, 0).data(Qt::UserRole).value<SharedUserPtr>();
		counting->painted = 0;
		user->SetForbitSpeak(true);
		Hub()->PostForbitSpeak(user, true);
		// A view only schedules its repaint, so the events have to run before the count is read.
		QApplication::processEvents();
		// A row in view is painted again alone; one out of view not at all.
		EXPECT_EQ(counting->painted, row == 3 ? 1 : 0) << row;
	}
}
