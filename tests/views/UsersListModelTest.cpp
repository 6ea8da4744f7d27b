// The participant list's model without a view on screen: where rows go, which rows the
// views are told about, the connect controls and bursts of arrivals.
#include "ParticipantTestSupport.h"

#include "EngineEventObserve.h"
#include "UserSortFilterProxyModel.h"
#include "UsersListModel.h"
#include "UsersListView.h"

#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QTest>

#include <enginekit/IEngineEventHandler.h>
#include <enginekit/LiveCoreEngine.h>
#include <enginekit/testing/EngineProbe.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{

EngineEventObserve *EventHub()
{
	return EngineEventObserve::Instance();
}

// Feeds the model through the event hub alone. Tests change the user record first and then post
// the matching event, so the model finds the new values when it is told.
class UsersListModelTest : public RoomStateFixture
{
protected:
	void SetUp() override
	{
		RoomStateFixture::SetUp();
		model = std::make_unique<UsersListModel>();
	}
	void TearDown() override
	{
		// The model goes first, while the room state it was built on still exists.
		model.reset();
		EngineProbe::ForceActive(-1);
		RoomStateFixture::TearDown();
	}
	// The user is added with the status the record starts with; a different one follows as a
	// second event. A join with a matching status therefore causes only the add.
	SharedUserPtr Join(const std::string &id, const char *type, const std::string &nick,
			   int status = ConnectNone)
	{
		SharedUserPtr user = AddUser(id, type, nick);
		if (user->UserConnectStatus() != status) {
			user->SetConnectStaus(status);
			EventHub()->PostConnectStatusChanged(user, status);
		}
		return user;
	}
	QStringList Nicks() const
	{
		QStringList nicks;
		for (int row = 0; row < model->rowCount(); ++row)
			nicks << QString::fromStdString(model->UserAt(row)->UserNickName());
		return nicks;
	}
	// The row is looked up on each call because a status change can move the user.
	PermitState Permit(const SharedUserPtr &user)
	{
		return model->PermitAt(model->RowOfUser(user));
	}
	// True when every row comes before the next in the engine's order, or ties with it.
	bool InEngineOrder() const
	{
		// Comparing neighbours is enough for a consistent order. Lists with no row or one row pass
		// without a comparison.
		for (int row = 0; row + 1 < model->rowCount(); ++row) {
			// Greater means nearer the top, so only a strictly greater next row breaks the order.
			if (*model->UserAt(row + 1) > *model->UserAt(row))
				return false;
		}
		return true;
	}

	std::unique_ptr<UsersListModel> model;
};

} // namespace

TEST_F(UsersListModelTest, EachChangeTellsTheViewsAboutExactlyItsRow)
{
	SignIn("teacher");
	EventHub()->PostClientLogin();
	// The joining order, Cleo, Anna, Bob, differs from the expected one, so the check below proves
	// sorting and not mere appending.
	Join("c", "student", "Cleo");
	Join("a", "student", "Anna");
	SharedUserPtr bob = Join("b", "student", "Bob");
	ASSERT_EQ(Nicks(), QStringList({"Self", "Anna", "Bob", "Cleo"}));

	// The spies start after the first rows are in, so their counts cover only what follows.
	QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
	QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
	QSignalSpy moved(model.get(), &QAbstractItemModel::rowsMoved);
	QSignalSpy layouts(model.get(), &QAbstractItemModel::layoutChanged);
	QSignalSpy removed(model.get(), &QAbstractItemModel::rowsRemoved);

	// A newcomer goes in where the engine's order puts it.
	Join("ab", "student", "Abe");
	ASSERT_EQ(inserted.count(), 1);
	// Argument 1 of rowsInserted is the first new row: Abe lands at 1, directly below Self.
	EXPECT_EQ(inserted.at(0).at(1).toInt(), 1);
	EXPECT_EQ(Nicks(), QStringList({"Self", "Abe", "Anna", "Bob", "Cleo"}));

	// The steps build on each other: each starts from the list the previous one left behind.
	struct Step {
		const char *what;
		std::function<void()> change;
		// This is the row after any move. The raised hand takes Bobby from 3 to 1 and expects the
		// change at 1, because an index keeps the row it had when the signal was sent.
		int changedRow; // -1: no data change
		// Only its sign is used, to expect one move or none; the target itself is proved by the
		// list of nicknames.
		int movedTo;    // -1: no move
		QStringList nicks;
	} steps[] = {
	    {"a new nickname that keeps the place",
	     [&] {
		     bob->SetNickName("Bobby");
		     EventHub()->PostNicknameChanged(bob, "Bobby");
	     },
	     3,
	     -1,
	     {"Self", "Abe", "Anna", "Bobby", "Cleo"}},
	    {"a chat ban",
	     [&] {
		     bob->SetForbitSpeak(true);
		     EventHub()->PostForbitSpeak(bob, true);
	     },
	     3,
	     -1,
	     {"Self", "Abe", "Anna", "Bobby", "Cleo"}},
	    {"a raised hand moves the row up",
	     [&] {
		     bob->SetConnectStaus(ConnectWaiting);
		     EventHub()->PostConnectStatusChanged(bob, ConnectWaiting);
	     },
	     1,
	     1,
	     {"Self", "Bobby", "Abe", "Anna", "Cleo"}},
	    {"a nickname that moves the row down",
	     [&] {
		     // The lowered hand gets no event of its own, so the nickname event alone has to carry
		     // the row from 1 down to 4.
		     bob->SetConnectStaus(ConnectNone);
		     bob->SetNickName("Zed");
		     EventHub()->PostNicknameChanged(bob, "Zed");
	     },
	     4,
	     4,
	     {"Self", "Abe", "Anna", "Cleo", "Zed"}},
	};
	for (const Step &s : steps) {
		changed.clear();
		moved.clear();
		s.change();
		ASSERT_EQ(changed.count(), 1) << s.what;
		EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), s.changedRow) << s.what;
		EXPECT_EQ(changed.at(0).at(1).toModelIndex().row(), s.changedRow) << s.what;
		EXPECT_EQ(moved.count(), s.movedTo >= 0 ? 1 : 0) << s.what;
		EXPECT_EQ(Nicks(), s.nicks) << s.what;
	}
	// Single changes must be reported as row moves; a layout change would make the views recompute
	// far more than one row.
	EXPECT_EQ(layouts.count(), 0);

	// Events about users the list does not hold change nothing, a second add neither.
	changed.clear();
	inserted.clear();
	// This record is never posted as an addition, so the model has no row for it.
	SharedUserPtr stranger = CreateLiveUser();
	stranger->SetUniqueId("nobody");
	EventHub()->PostNicknameChanged(stranger, "x");
	EventHub()->PostConnectStatusChanged(stranger, ConnectOnStage);
	EventHub()->PostRemoteDrawAccess(stranger, 1);
	EventHub()->PostRemoveLiveUser(stranger);
	EventHub()->PostAddLiveUser(bob);
	// Counts cannot be negative, so a sum of 0 means that each of the three is 0.
	EXPECT_EQ(changed.count() + inserted.count() + removed.count(), 0);

	EventHub()->PostRemoveLiveUser(bob);
	ASSERT_EQ(removed.count(), 1);
	// Bob, now called Zed, was last at row 4 after the final step.
	EXPECT_EQ(removed.at(0).at(1).toInt(), 4);
}

TEST_F(UsersListModelTest, ConnectStateAdvancesWithNoPaint)
{
	SignIn("teacher");
	// A list that is never shown: nothing of it is ever painted.
	UsersListView hidden;
	ASSERT_FALSE(hidden.isVisible());
	UsersListModel *rows = hidden.SourceModel();
	EventHub()->PostClientLogin();
	SharedUserPtr ann = Join("a", "student", "Ann", ConnectWaiting);
	// The state is fetched anew on each call, so the checks below see the present row and not an
	// old copy.
	auto permit = [&] { return rows->PermitAt(rows->RowOfUser(ann)); };

	// Not streaming: no controls.
	EXPECT_FALSE(permit().visible);
	// The stream starts: the engine's event brings the controls.
	QSignalSpy changed(rows, &QAbstractItemModel::dataChanged);
	// Forcing the state changes what the engine reports, while the event tells the model to look
	// again; the test needs both, in this order.
	EngineProbe::ForceActive(1);
	static_cast<IEngineEventHandler *>(EventHub())->OnStreamingStart();
	EXPECT_TRUE(permit().visible);
	EXPECT_TRUE(permit().raiseHand);
	// The host's own row has no controls to gain, so it must not be reported.
	ASSERT_EQ(changed.count(), 1) << "only Ann's row changed";
	EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), rows->RowOfUser(ann));

	ann->SetConnectStaus(ConnectInvited);
	EventHub()->PostConnectStatusChanged(ann, ConnectInvited);
	EXPECT_TRUE(permit().connecting);
	EXPECT_TRUE(permit().ShowsAnimation());
	EXPECT_TRUE(rows->HasConnectingAnimation());
	// The animation's frames reach the row that shows it, and only that row.
	changed.clear();
	// Clearing first keeps the status change from counting as a frame. Two further signals within
	// 3 seconds show that the animation runs without a paint.
	ASSERT_TRUE(QTest::qWaitFor([&] { return changed.count() >= 2; }, 3000));
	for (const QList<QVariant> &change : changed)
		EXPECT_EQ(change.at(0).toModelIndex().row(), rows->RowOfUser(ann));

	// Going on stage ends the connecting phase: the leave control replaces the animation, and the
	// model as a whole has nothing left to animate.
	ann->SetConnectStaus(ConnectOnStage);
	EventHub()->PostConnectStatusChanged(ann, ConnectOnStage);
	EXPECT_TRUE(permit().leave);
	EXPECT_FALSE(permit().connecting);
	EXPECT_FALSE(rows->HasConnectingAnimation());

	EngineProbe::ForceActive(0);
	static_cast<IEngineEventHandler *>(EventHub())->OnStreamingStop(0);
	EXPECT_FALSE(permit().visible);
}

TEST_F(UsersListModelTest, ABurstGoesInByBatchesInTheEngineOrder)
{
	SignIn("teacher");
	EventHub()->PostClientLogin();
	const int count = 5000;
	std::vector<SharedUserPtr> users;
	for (int i = 0; i < count; ++i) {
		// Scrambled, so each one lands somewhere in the middle.
		int key = (i * 7919) % count;
		SharedUserPtr user = CreateLiveUser();
		user->SetUniqueId("u" + std::to_string(key));
		user->SetNickName("User " + std::to_string(key));
		// Every third key is a guest, so the order has to mix two user types: 2919 is divisible by
		// 3 and gives a guest, 838 a student.
		user->SetUserType(key % 3 ? "student" : "guest");
		users.push_back(user);
	}
	QSignalSpy layouts(model.get(), &QAbstractItemModel::layoutChanged);
	for (int i = 0; i < 10; ++i)
		EventHub()->PostAddLiveUser(users[size_t(i)]);
	// Taken while the list is still small, this index has to follow its user through all later
	// insertions and batches.
	QPersistentModelIndex early(model->index(model->RowOfUser(users[3])));
	for (int i = 10; i < count; ++i)
		EventHub()->PostAddLiveUser(users[size_t(i)]);
	// A small list takes its users at once; the rest wait for a batch.
	EXPECT_EQ(model->rowCount(), UsersListModel::directRowLimit);
	EXPECT_GT(model->PendingChanges(), 0);

	// Leaving while waiting, leaving while shown, and coming back as a new record.
	SharedUserPtr waiting = users[size_t(count - 1)];
	SharedUserPtr shown = users[5];
	EventHub()->PostRemoveLiveUser(waiting);
	EventHub()->PostRemoveLiveUser(shown);
	SharedUserPtr back = CreateLiveUser();
	// The same ID on a different object: the list must end up holding the new record, not the one
	// that left.
	back->SetUniqueId(shown->UserUniqueId());
	back->SetNickName("Back again");
	EventHub()->PostAddLiveUser(back);
	// This user is already listed, so the repeated arrival must not add a row.
	EventHub()->PostAddLiveUser(users[7]);

	ASSERT_TRUE(QTest::qWaitFor([&] { return model->PendingChanges() == 0; }, 10000));
	// Batches reach the views as layout changes, in contrast to the single row moves of a small
	// list.
	EXPECT_GE(layouts.count(), 1);
	// That is 1 + 5000 - 1 = 5000: the returning user makes up for the one removed, and the
	// repeated arrival counts for nothing.
	EXPECT_EQ(model->rowCount(), count); // self + count - the one that left
	EXPECT_TRUE(InEngineOrder());
	EXPECT_EQ(model->RowOfUser(waiting), -1);
	EXPECT_FALSE(model->IsListed(waiting));
	ASSERT_GE(model->RowOfUser(back), 0);
	EXPECT_EQ(model->UserAt(model->RowOfUser(back)), back);
	// A row the views held on to is where its user now is.
	ASSERT_TRUE(early.isValid());
	EXPECT_EQ(model->UserAt(early.row()), users[3]);
}

// In a large room arrivals wait for a batch. What happens to a waiting row meanwhile
// shows once it goes in: a hand raised during the burst, the stream starting during it.
TEST_F(UsersListModelTest, ChangesWhileARowWaitsInABatchShowWhenItGoesIn)
{
	struct Case {
		const char *what;
		// When false, the stream starts only through the case's own change, after the user has
		// already been queued.
		bool streamingAtTheBurst;
		int statusAtArrival;
		std::function<void(const SharedUserPtr &)> change;
	} cases[] = {
	    {"a hand raised while waiting", true, ConnectNone,
	     [](const SharedUserPtr &user) {
		     user->SetConnectStaus(ConnectWaiting);
		     EventHub()->PostConnectStatusChanged(user, ConnectWaiting);
	     }},
	    {"the stream starting while the raised hand waits", false, ConnectWaiting,
	     [](const SharedUserPtr &) {
		     EngineProbe::ForceActive(1);
		     static_cast<IEngineEventHandler *>(EventHub())->OnStreamingStart();
	     }},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// The framework has set up the fixture for the first case only; later ones need a fresh
		// room and model. Comparing addresses works because the loop takes each case by reference.
		if (&c != cases) {
			TearDown();
			SetUp();
		}
		SignIn("teacher");
		EventHub()->PostClientLogin();
		EngineProbe::ForceActive(c.streamingAtTheBurst ? 1 : 0);
		const int count = 3000;
		SharedUserPtr late;
		for (int i = 0; i < count; ++i) {
			SharedUserPtr user = CreateLiveUser();
			user->SetUniqueId("u" + std::to_string(i));
			user->SetNickName("User " + std::to_string((i * 7919) % count));
			// The last but one arrival, index 2998, lies far beyond the rows taken directly, so it
			// is still waiting when the change comes.
			if (i == count - 2) {
				// The status is set before the arrival is posted, so the second case needs no
				// status event at all.
				user->SetConnectStaus(c.statusAtArrival);
				late = user;
			}
			EventHub()->PostAddLiveUser(user);
		}
		// Without waiting rows the change would reach a listed user, and the case would prove
		// nothing.
		ASSERT_GT(model->PendingChanges(), 0);
		c.change(late);
		ASSERT_TRUE(QTest::qWaitFor([&] { return model->PendingChanges() == 0; }, 10000));
		const PermitState permit = Permit(late);
		EXPECT_TRUE(permit.visible);
		EXPECT_TRUE(permit.raiseHand);
		EXPECT_EQ(model->RowOfUser(late), 1) << "a raised hand comes first after the host";
		EXPECT_TRUE(InEngineOrder());
	}
}

TEST_F(UsersListModelTest, TenThousandUsersWithASearchActive)
{
	SignIn("teacher");
	UsersListView list;
	list.resize(320, 400);
	UsersListModel *rows = list.SourceModel();
	// Search is on before anyone arrives, so the filter has to hold for rows that come in by
	// batches.
	list.SetSearchMode(true);
	const int count = 10000;
	for (int i = 0; i < count; ++i) {
		SharedUserPtr user = CreateLiveUser();
		user->SetUniqueId("u" + std::to_string(i));
		user->SetNickName("User " + std::to_string((i * 7919) % count));
		// The indexes 0, 10, up to 9990 match, which makes 1000 of 10000.
		user->SetUserSearch(i % 10 == 0);
		EventHub()->PostAddLiveUser(user);
	}
	ASSERT_TRUE(QTest::qWaitFor([&] { return rows->PendingChanges() == 0; }, 10000));
	// The view's own model is the filtered one; the source model above holds all the rows and
	// counts the pending ones.
	QAbstractItemModel *shown = list.model();
	EXPECT_EQ(shown->rowCount(), count / 10);
	for (int row = 0; row < shown->rowCount(); ++row)
		ASSERT_TRUE(
		    shown->index(row, 0).data(Qt::UserRole).value<SharedUserPtr>()->IsSearchUser())
		    << row;
	list.SetSearchMode(false);
	// Leaving search brings back all 10000 rows. No client login is posted in this test, so the
	// total has no row for the host.
	EXPECT_EQ(shown->rowCount(), count);
}

TEST_F(ParticipantListFixture, ARowRemovedWhileItsButtonIsHeldIsNotClicked)
{
	SignInAs("teacher");
	LiveCoreEngine::GetEngine()->ResetOutputMode(OutputModeRTC);
	EngineProbe::ForceActive(1);
	SharedUserPtr asking = Add("a", "student", "Asking", ConnectWaiting);
	// Bea is waiting too, so her row carries the same button and moves to where the first one was.
	Add("b", "student", "Bea", ConnectWaiting);
	Repaint();
	// The rectangle is kept from before the removal, so press and release hit the same point
	// although the row under it has changed.
	UsersListItem item = list->ItemOfUser(asking);
	ASSERT_TRUE(item.permit.visible);
	QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::NoModifier,
			  item.permitRect.center());
	EngineEventObserve::Instance()->PostRemoveLiveUser(asking);
	// The row below moves up under the pointer: releasing there clicks nothing.
	QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier,
			    item.permitRect.center());
	// An empty result rules out both an invitation to the user who left and one to Bea.
	EXPECT_TRUE(Sent().empty());
}
