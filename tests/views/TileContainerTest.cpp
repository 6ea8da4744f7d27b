/*
 * Drives the grid, the horizontal strip and the vertical strip with users who join and leave the
 * room's stage, and checks which tiles show, in what order and at what size. Events reach a
 * container through the hub, and a running layout timer means that tiles still wait to be placed,
 * so tests wait for it or call the layout slot directly. The window's main view is shared: a
 * container may take it out of hostLayout and gives it back when destroyed. For this reason a
 * container is deleted before the next one is made in the same test. The window's viewChanges
 * counter shows how often it was told of a change.
 */
#include "EngineEventObserve.h"
#include "FViewContainWidget.h"
#include "FullScreenWidget.h"
#include "HViewContainWidget.h"
#include "LocalVideoView.h"
#include "RemoteRtcVolume.h"
#include "TileTestSupport.h"
#include "VViewContainWidget.h"
#include "ViewInfoWidget.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <enginekit/testing/EngineProbe.h>

#include <memory>

namespace
{

class TileContainerTest : public TileFixture
{
protected:
	// Users g1..gN on the room's stage.
	void JoinUsers(int count, int from = 1)
	{
		// Numbering starts at from, so a later call can add to those already on stage:
		// JoinUsers(1, 2) joins only g2. A count of 0 joins nobody. A failed assertion leaves this
		// helper, not the calling test.
		for (int i = from; i < from + count; ++i) {
			const std::string id = "g" + std::to_string(i);
			AddGuest(id, "guest", "Guest " + std::to_string(i));
			ASSERT_TRUE(Join(id)) << id;
		}
	}
	// A container of the kind made as the window makes it, at a fixed size, shown.
	template <typename Container> Container *Make(QSize size)
	{
		auto *container =
		    new Container(window->hostLayout, window->mainView, window.get());
		window->videoLayout->insertWidget(0, container);
		// The size is fixed before the window is shown, so the container is first exposed at the
		// size the test expects.
		container->setFixedSize(size);
		window->show();
		EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
		Drain();
		return container;
	}
	// The views shown, by their users' ids ("self" for the main view).
	static QStringList Shown(const ViewContainWidget *container, int from = 0)
	{
		// Passing from = 1 skips element 0, which the horizontal strip keeps in the main area
		// instead of among its tiles. The test is isHidden, so a view counts as shown unless it
		// was itself hidden, whatever its window's state.
		QStringList ids;
		const auto &views = container->GetViews();
		for (size_t i = size_t(from); i < views.size(); ++i)
			if (views[i] && !views[i]->isHidden())
				ids << QString::fromStdString(views[i]->GetUser()->UserUniqueId());
		return ids;
	}
	VideoViewBase *ViewOf(const ViewContainWidget *container, const std::string &id) const
	{
		// The result is null for a user without a tile. Entries are guarded pointers that turn
		// null when their widget is destroyed, hence the check before use.
		for (const QPointer<VideoViewBase> &view : container->GetViews())
			if (view && view->GetUser()->UserUniqueId() == id)
				return view;
		return nullptr;
	}
	enum Kind { F, H, V };
	// A strip has one fixed dimension, so only part of the size is used: H takes the width and is
	// 81 high, V takes the height and is 227 wide. F uses both.
	ViewContainWidget *MakeKind(Kind kind, QSize size)
	{
		if (kind == F)
			return Make<FViewContainWidget>(size);
		if (kind == H)
			return Make<HViewContainWidget>(QSize(size.width(), 81));
		return Make<VViewContainWidget>(QSize(227, size.height()));
	}
	// A stopped timer means that the pending layout is done. The result is false if it is still
	// running after three seconds, as in a strip too narrow to place its tiles.
	static bool LaidOut(const ViewContainWidget *container)
	{
		return QTest::qWaitFor([&] { return !container->GetLayoutTimer()->isActive(); }, 3000);
	}
};

} // namespace

TEST_F(TileContainerTest, GridSizesIn1280By720)
{
	// n counts the main view too. Sizes are 16:9 tiles fitted into the cells and rounded down: 5
	// tiles make 3 rows of 240, so 426 by 240 in 2 columns, while 7 tiles make 3 columns of 426,
	// which allows a height of only 239.
	struct Case {
		int n, columns, rows, width, height;
	} cases[] = {
	    {1, 1, 1, 1280, 720}, {2, 2, 1, 640, 360},  {3, 2, 2, 640, 360},  {4, 2, 2, 640, 360},
	    {5, 2, 3, 426, 240},  {6, 2, 3, 426, 240},  {7, 3, 3, 426, 239},  {9, 3, 3, 426, 239},
	    {10, 4, 3, 320, 180}, {16, 4, 4, 320, 180}, {17, 4, 5, 256, 144},
	};
	auto *grid = Make<FViewContainWidget>(QSize(1280, 720));
	int joined = 0;
	for (const Case &c : cases) {
		// Only the difference joins, since earlier users stay on stage: going from 7 to 9 tiles
		// calls JoinUsers(2, 7), which adds g7 and g8. The first case adds nobody.
		JoinUsers(c.n - 1 - joined, joined + 1);
		joined = c.n - 1;
		ASSERT_EQ(grid->GetViewCount(), c.n);
		// Runs the layout at once instead of waiting for the timer, which must be stopped
		// afterwards.
		grid->OnUpdateFullTable();
		EXPECT_EQ(grid->GetColumns(), c.columns) << c.n;
		EXPECT_EQ(grid->GetRows(), c.rows) << c.n;
		for (const QPointer<VideoViewBase> &view : grid->GetViews())
			EXPECT_EQ(view->size(), QSize(c.width, c.height)) << c.n;
		EXPECT_FALSE(grid->GetLayoutTimer()->isActive());
	}
	// 17 tiles: four columns of five rows, row by row.
	auto *layout = qobject_cast<QGridLayout *>(grid->layout());
	EXPECT_EQ(layout->rowCount(), 5);
	EXPECT_EQ(layout->columnCount(), 4);
	for (int i = 0; i < 17; ++i) {
		int row, column, rowSpan, columnSpan;
		layout->getItemPosition(layout->indexOf(grid->GetViews()[size_t(i)]), &row, &column,
					&rowSpan, &columnSpan);
		// Tile 6, for example, belongs in column 6 % 4 = 2 and row 6 / 4 = 1.
		EXPECT_EQ(QPoint(column, row), QPoint(i % 4, i / 4)) << i;
	}
}

// Users come and go with the RTC output's reports; each event reaches its user's tile.
TEST_F(TileContainerTest, TilesFollowTheRoomsRtcUsers)
{
	AddGuest("g1", "guest", "Gus");
	AddGuest("g2", "student", "Sue");
	auto *grid = Make<FViewContainWidget>(QSize(1280, 720));
	EXPECT_EQ(window->hostLayout->count(), 0) << "the main view moved into the grid";
	ASSERT_TRUE(Join("g1"));
	ASSERT_TRUE(Join("g2"));
	ASSERT_EQ(grid->GetViewCount(), 3);
	EXPECT_EQ(grid->GetViews()[0], window->mainView);
	// The joins only schedule a layout; sizes and visibility are checked after it has run.
	EXPECT_TRUE(grid->GetLayoutTimer()->isActive());
	ASSERT_TRUE(LaidOut(grid));
	EXPECT_EQ(Shown(grid), (QStringList{"self", "g1", "g2"}));
	EXPECT_EQ(ViewOf(grid, "g1")->size(), QSize(640, 360));

	// A second report of the same user leaves one tile.
	EngineEventObserve::Instance()->PostAddRtcUser(room->FindUser("g1"));
	Drain();
	EXPECT_EQ(grid->GetViewCount(), 3);

	// The first report mutes g2's video, the second mutes g1's audio and the third sets g2's level
	// to 6. The checks below look at the other user's tile as well, so a report applied to all
	// tiles would fail.
	RaiseRtc(10, "g2", 0, true);
	RaiseRtc(9, "g1", 0, true);
	RaiseRtc(7, "g2", 6);
	// Waits for the first report to arrive, then drains the events so that the others are applied
	// too.
	ASSERT_TRUE(WaitFor([&] { return ViewOf(grid, "g2")->IsVideoMuted(); }));
	Drain();
	EXPECT_FALSE(ViewOf(grid, "g1")->IsVideoMuted());
	EXPECT_TRUE(ViewOf(grid, "g1")->GetInfoWidget()->IsAudioMuted());
	EXPECT_FALSE(ViewOf(grid, "g2")->GetInfoWidget()->IsAudioMuted());
	auto level = [&](const char *id) {
		return qobject_cast<RemoteRtcVolume *>(
			   ViewOf(grid, id)->GetInfoWidget()->GetVolumeWidget())
		    ->GetLevel();
	};
	EXPECT_EQ(level("g2"), 6);
	EXPECT_EQ(level("g1"), 0);

	EngineEventObserve *hub = EngineEventObserve::Instance();
	hub->PostNicknameChanged(room->FindUser("g1"), "Gustav");
	hub->PostRemoteDrawAccess(room->FindUser("g2"), 1);
	hub->PostRemoteMasterAccess(room->FindUser("g1"), 3);
	Drain();
	EXPECT_EQ(ViewOf(grid, "g1")->GetInfoWidget()->GetNickName(), "Gustav");
	EXPECT_EQ(ViewOf(grid, "g2")->GetInfoWidget()->GetAccessLevel(), 1);
	EXPECT_EQ(ViewOf(grid, "g1")->GetInfoWidget()->GetAccessLevel(), 3);

	// The guarded pointer turns null only when the widget is destroyed, so it tells a deleted tile
	// from one that is merely hidden.
	QPointer<VideoViewBase> leaving = ViewOf(grid, "g1");
	ASSERT_TRUE(Leave("g1"));
	EXPECT_TRUE(leaving.isNull());
	EXPECT_EQ(grid->GetViewCount(), 2);
	// The recorded call with 0 in place of a view shows that g1's video was unbound from its tile.
	EXPECT_TRUE(EngineProbe::WasCalled("SetRemoteUserView(0,g1)"));
}

TEST_F(TileContainerTest, AContainerMadeAnewKeepsTheOrderTheUsersCameOnStage)
{
	// Ids whose order in a hash table is not their arrival's.
	const std::vector<std::string> arrivals = {"9003", "9001", "9002", "g7", "a1", "9000"};
	for (const std::string &id : arrivals) {
		AddGuest(id, "guest", "Guest " + id);
		ASSERT_TRUE(Join(id)) << id;
	}
	// The main view comes first, whatever the users' order.
	QStringList expected{"self"};
	for (const std::string &id : arrivals)
		expected << QString::fromStdString(id);
	// As the window makes its strip again after a share or the full screen, and for each
	// kind.
	for (Kind kind : {H, F, V}) {
		ViewContainWidget *container = MakeKind(kind, QSize(1280, 720));
		QStringList ids;
		for (const QPointer<VideoViewBase> &view : container->GetViews())
			ids << QString::fromStdString(view->GetUser()->UserUniqueId());
		EXPECT_EQ(ids, expected) << "kind " << kind;
		// The main view has to be back in the window before the next kind of container takes it.
		delete container;
	}
	// One who leaves and comes back comes last.
	ASSERT_TRUE(Leave("9001"));
	// The order is now 9003, 9002, g7, a1, 9000, 9001: coming back gives a new place at the end,
	// not the old one.
	ASSERT_TRUE(Join("9001"));
	ViewContainWidget *container = MakeKind(H, QSize(1280, 720));
	EXPECT_EQ(QString::fromStdString(container->GetViews().back()->GetUser()->UserUniqueId()),
		  "9001");
	delete container;
}

TEST_F(TileContainerTest, ClearingLeavesOnlyTheMainView)
{
	for (Kind kind : {F, H, V}) {
		// The users join again in each round because the clearing below empties the stage.
		JoinUsers(3);
		ViewContainWidget *container = MakeKind(kind, QSize(1280, 720));
		ASSERT_EQ(container->GetViewCount(), 4);
		const int changes = window->viewChanges;
		RaiseRtc(0);
		ASSERT_TRUE(WaitFor([&] { return container->GetViewCount() == 1; })) << kind;
		EXPECT_EQ(container->GetViews()[0], window->mainView);
		// Clearing three tiles is reported to the window once, not once per tile.
		EXPECT_EQ(window->viewChanges, changes + 1) << kind;
		EXPECT_FALSE(window->mainView->isHidden()) << kind;
		if (kind == F) {
			EXPECT_EQ(window->mainView->size(), QSize(1280, 720));
		} else if (kind == H) {
			EXPECT_EQ(window->hostLayout->indexOf(window->mainView), 0);
		}
		delete container;
		// Whichever place the main view had in the container, destroying the container returns it
		// to the window's layout.
		EXPECT_EQ(window->hostLayout->indexOf(window->mainView), 0) << kind;
	}
}

TEST_F(TileContainerTest, DestroyingGivesTheMainViewBack)
{
	// One join serves all rounds: destroying a container removes its tiles but leaves the users on
	// stage, so the next container finds them again.
	JoinUsers(2);
	for (Kind kind : {F, H, V}) {
		ViewContainWidget *container = MakeKind(kind, QSize(640, 400));
		// The vertical strip goes on even if its timer is still running after the wait.
		ASSERT_TRUE(LaidOut(container) || kind == V);
		// A resize hides the tiles until the next layout.
		container->setFixedSize(container->size() + QSize(0, 10));
		QPointer<VideoViewBase> tile = container->GetViews()[1];
		// Calls made while the tiles were built are dropped, so the count below covers the
		// destruction alone: two for the two guests, none for the main view.
		EngineProbe::ClearCalls();
		delete container;
		EXPECT_TRUE(tile.isNull()) << kind;
		EXPECT_EQ(window->hostLayout->indexOf(window->mainView), 0) << kind;
		EXPECT_FALSE(window->mainView->isHidden()) << kind;
		EXPECT_EQ(ViewCalls().size(), 2u) << "both tiles unbound";
	}
}

TEST_F(TileContainerTest, HorizontalStripPages)
{
	// With the main view this makes eight elements: element 0 fills the main area and seven tiles
	// are left for the strip.
	JoinUsers(7);
	auto *strip = Make<HViewContainWidget>(QSize(1000, 81));
	EXPECT_EQ(window->hostLayout->indexOf(window->mainView), 0);
	auto *frame = strip->GetControlFrame();
	auto *last = frame->findChild<QPushButton *>("lastViewBtn");
	auto *next = frame->findChild<QPushButton *>("nextViewBtn");
	ASSERT_TRUE(LaidOut(strip));
	// 1000 / 144 gives six whole tiles per page. GetRows holds the index of the last page, not a
	// number of rows: seven tiles need pages 0 and 1, so it is 1.
	EXPECT_EQ(strip->GetColumns(), 6);
	EXPECT_EQ(strip->GetRows(), 1) << "the last page";
	EXPECT_EQ(Shown(strip, 1).size(), 6);
	EXPECT_FALSE(strip->GetViews()[7]->isVisible());
	EXPECT_EQ(strip->GetViews()[1]->size(), QSize(144, 81));
	EXPECT_TRUE(frame->isVisible());
	EXPECT_FALSE(last->isEnabled());
	EXPECT_TRUE(next->isEnabled());

	next->click();
	EXPECT_EQ(strip->GetPage(), 1);
	EXPECT_EQ(Shown(strip, 1).size(), 1);
	EXPECT_TRUE(strip->GetViews()[7]->isVisible());
	EXPECT_FALSE(next->isEnabled());
	EXPECT_TRUE(last->isEnabled());
	// The disabled button would swallow a click, so the slot is called directly to show that it
	// stops at the last page. The left slot is tried the same way at page 0.
	strip->OnPageRightChanged();
	EXPECT_EQ(strip->GetPage(), 1);
	last->click();
	strip->OnPageLeftChanged();
	EXPECT_EQ(strip->GetPage(), 0);

	// A page pressed while a layout is pending: the layout shows it.
	strip->setFixedSize(1001, 81);
	EXPECT_TRUE(window->mainView->isVisible()) << "element 0 stays through a resize";
	EXPECT_EQ(Shown(strip, 1).size(), 0);
	// At 1001 pixels a page still has six tiles, so page 1 holds the seventh alone. The turn is
	// remembered, but nothing shows until the layout has run.
	strip->OnPageRightChanged();
	EXPECT_EQ(Shown(strip, 1).size(), 0);
	ASSERT_TRUE(LaidOut(strip));
	EXPECT_EQ(Shown(strip, 1).size(), 1);

	// Seven elements fit one page: no page buttons.
	ASSERT_TRUE(Leave("g7"));
	strip->OnUpdateHorTable();
	EXPECT_EQ(strip->GetRows(), 0);
	// Page 1 no longer exists with six tiles, so the layout moves the strip back to page 0.
	EXPECT_EQ(strip->GetPage(), 0);
	EXPECT_FALSE(frame->isVisible());
}

TEST_F(TileContainerTest, NarrowHorizontalStripKeepsTrying)
{
	JoinUsers(1);
	auto *strip = Make<HViewContainWidget>(QSize(207, 81));
	// At 207 pixels even a direct layout call places nothing and leaves the timer running, unlike
	// a layout that succeeds. One pixel more is enough, and no further call is needed because the
	// timer tries again.
	strip->OnUpdateHorTable();
	EXPECT_TRUE(strip->GetLayoutTimer()->isActive());
	EXPECT_EQ(Shown(strip, 1).size(), 0);
	strip->setFixedSize(208, 81);
	ASSERT_TRUE(LaidOut(strip));
	EXPECT_EQ(Shown(strip, 1).size(), 1);
	EXPECT_EQ(strip->GetRows(), 0);
	EXPECT_FALSE(strip->GetControlFrame()->isVisible());
}

TEST_F(TileContainerTest, HorizontalStripTellsTheWindowWhenItsShapeChanges)
{
	auto *strip = Make<HViewContainWidget>(QSize(1000, 81));
	AddGuest("g1", "guest", "Gus");
	AddGuest("g2", "guest", "Gil");
	// Counted from here, so that changes reported while the strip was made do not matter.
	const int start = window->viewChanges;
	ASSERT_TRUE(Join("g1"));
	EXPECT_EQ(window->viewChanges, start + 1) << "the strip's first tile";
	ASSERT_TRUE(Join("g2"));
	EXPECT_EQ(window->viewChanges, start + 1);

	// A user without a tile: nothing with two or more elements...
	SharedUserPtr stranger = AddGuest("x", "student", "X");
	// This user was added to the room but never joined the stage, so the strip has no tile to
	// remove.
	EngineEventObserve::Instance()->PostRemoveRtcUser(stranger);
	Drain();
	EXPECT_EQ(window->viewChanges, start + 1);
	ASSERT_TRUE(Leave("g1"));
	ASSERT_TRUE(Leave("g2"));
	EXPECT_EQ(strip->GetViewCount(), 1);
	// ...and a call when only the main view is left.
	const int before = window->viewChanges;
	// The same event now leads to a call, since the strip holds just one element.
	EngineEventObserve::Instance()->PostRemoveRtcUser(stranger);
	Drain();
	EXPECT_EQ(window->viewChanges, before + 1);
}

TEST_F(TileContainerTest, HorizontalStripPutsTheMainViewUserFirst)
{
	JoinUsers(2);
	auto *strip = Make<HViewContainWidget>(QSize(1000, 81));
	ASSERT_TRUE(LaidOut(strip));
	EngineEventObserve *hub = EngineEventObserve::Instance();
	// Raised by one inside the checks below wherever a step must notify the window, so a missing
	// call and a doubled one both fail.
	int changes = window->viewChanges;

	hub->PostEngineMainView("g2");
	Drain();
	VideoViewBase *g2 = ViewOf(strip, "g2");
	EXPECT_EQ(strip->GetViews()[0], g2);
	EXPECT_EQ(window->hostLayout->indexOf(g2), 0);
	EXPECT_EQ(window->hostLayout->count(), 1);
	// The view that gives up the main area gets its tile size with the swap itself, before any
	// layout is awaited.
	EXPECT_EQ(window->mainView->size(), QSize(144, 81));
	EXPECT_NE(window->mainView->parentWidget(), window.get());
	EXPECT_EQ(window->viewChanges, ++changes);

	// Unknown uid: stored, nothing moves. Empty uid: the master's view goes first.
	hub->PostEngineMainView("nobody");
	Drain();
	EXPECT_EQ(strip->GetMainViewUid(), "nobody");
	EXPECT_EQ(strip->GetViews()[0], g2);
	EXPECT_EQ(window->viewChanges, changes);
	hub->PostEngineMainView("");
	Drain();
	EXPECT_EQ(strip->GetViews()[0], window->mainView);
	EXPECT_EQ(window->hostLayout->indexOf(window->mainView), 0);
	EXPECT_EQ(window->viewChanges, ++changes);

	// The main-view user joins: straight into the main area.
	hub->PostEngineMainView("g3");
	// The uid was posted before this user existed. The strip keeps it, as it kept "nobody" above,
	// and applies it when the user's tile is made.
	AddGuest("g3", "guest", "Gwen");
	ASSERT_TRUE(Join("g3"));
	VideoViewBase *g3 = ViewOf(strip, "g3");
	EXPECT_EQ(strip->GetViews()[0], g3);
	EXPECT_EQ(window->hostLayout->indexOf(g3), 0);
	EXPECT_EQ(window->viewChanges, ++changes);
	ASSERT_TRUE(LaidOut(strip));
	// The view pushed out of the main area is the first tile of the strip.
	EXPECT_EQ(strip->GetViews()[1], window->mainView);
	EXPECT_TRUE(window->mainView->isVisible());

	// It leaves: the next element takes the main area, shown.
	ASSERT_TRUE(Leave("g3"));
	EXPECT_EQ(strip->GetViews()[0], window->mainView);
	EXPECT_EQ(window->hostLayout->indexOf(window->mainView), 0);
	EXPECT_FALSE(window->mainView->isHidden());
	EXPECT_EQ(window->viewChanges, ++changes);
}

// Whatever takes the main area fills it, and whatever goes into the strip is a tile: in
// both directions, after a resize, after the guest on the main area leaves, and after a
// grid gave the main view a tile size of its own.
TEST_F(TileContainerTest, SwapsLeaveTheMainAreaFilledAndTheTilesSmall)
{
	window->resize(800, 600);
	JoinUsers(1);
	auto *strip = Make<HViewContainWidget>(QSize(800, 81));
	ASSERT_TRUE(LaidOut(strip));
	EngineEventObserve *hub = EngineEventObserve::Instance();
	const QSize tile(144, 81);
	// The main area is the window less the strip's 81 pixels: 800 by 519 in a window of 800 by
	// 600. The geometry settles through events, so it is polled.
	auto fills = [&](QWidget *view) {
		return QTest::qWaitFor(
		    [&] {
			    return view->isVisible() && view->width() == window->width() &&
				   view->height() == window->height() - 81;
		    },
		    3000);
	};
	ASSERT_TRUE(fills(window->mainView));

	hub->PostEngineMainView("g1");
	Drain();
	VideoViewBase *g1 = ViewOf(strip, "g1");
	EXPECT_TRUE(fills(g1)) << "the guest shows as " << g1->width() << "x" << g1->height();
	EXPECT_EQ(window->mainView->size(), tile);

	hub->PostEngineMainView("");
	Drain();
	EXPECT_TRUE(fills(window->mainView))
	    << "the preview shows as " << window->mainView->width() << "x"
	    << window->mainView->height();
	ASSERT_TRUE(LaidOut(strip));
	EXPECT_EQ(g1->size(), tile);

	window->resize(1000, 700);
	// The strip has a fixed size and does not grow with the window, so it is widened by hand.
	strip->setFixedSize(1000, 81);
	EXPECT_TRUE(fills(window->mainView));
	ASSERT_TRUE(LaidOut(strip));
	EXPECT_EQ(g1->size(), tile);

	// The guest on the main area leaves: the preview takes the area back, whole.
	hub->PostEngineMainView("g1");
	Drain();
	EXPECT_TRUE(fills(g1));
	ASSERT_TRUE(Leave("g1"));
	EXPECT_TRUE(fills(window->mainView));
	// A fixed tile size left on the view would show here as a minimum size and would keep the view
	// from following the window.
	EXPECT_EQ(window->mainView->minimumSize(), QSize(0, 0));
	delete strip;

	// A grid's tile size does not stay with the main view either.
	JoinUsers(1, 2);
	auto *grid = Make<FViewContainWidget>(QSize(1000, 600));
	ASSERT_TRUE(LaidOut(grid));
	// Two tiles share the 1000 pixels, 500 each, and 500 * 9 / 16 gives 281 after rounding down.
	EXPECT_EQ(window->mainView->size(), QSize(500, 281));
	delete grid;
	auto *again = Make<HViewContainWidget>(QSize(1000, 81));
	EXPECT_TRUE(fills(window->mainView));
	delete again;
}

TEST_F(TileContainerTest, VerticalStripPagesAndClampsAfterUsersLeave)
{
	JoinUsers(8);
	auto *strip = Make<VViewContainWidget>(QSize(227, 520));
	ASSERT_TRUE(LaidOut(strip));
	// Here GetRows is the number of tiles per page, 520 / 128 = 4, and GetColumns is the index of
	// the last page. Nine elements, the main view included, fill pages 0 and 1 and leave one for
	// page 2.
	EXPECT_EQ(strip->GetRows(), 4) << "tiles per page";
	EXPECT_EQ(strip->GetColumns(), 2) << "last page";
	EXPECT_EQ(Shown(strip).size(), 4);
	EXPECT_EQ(strip->GetViews()[0], window->mainView);
	EXPECT_EQ(window->mainView->size(), QSize(227, 128));

	strip->NextPage();
	strip->NextPage();
	EXPECT_EQ(strip->GetPage(), 2);
	EXPECT_EQ(Shown(strip).size(), 1);
	EXPECT_TRUE(strip->GetViews()[8]->isVisible());
	// Going on from the last page wraps round to the first, unlike the horizontal strip, which
	// stops at its ends.
	strip->NextPage();
	EXPECT_EQ(strip->GetPage(), 0);
	strip->NextPage();
	strip->NextPage();

	// On the last page five users leave: the layout goes back to the last page left.
	const int changes = window->viewChanges;
	for (int i = 4; i <= 8; ++i)
		ASSERT_TRUE(Leave("g" + std::to_string(i)));
	// Each leaving user is reported at once, while the tiles are placed again later by the timer.
	EXPECT_EQ(window->viewChanges, changes + 5);
	ASSERT_TRUE(LaidOut(strip));
	// Four elements are left and fit one page, so the last page is 0 and the current page falls
	// from 2 to 0.
	EXPECT_EQ(strip->GetColumns(), 0);
	EXPECT_EQ(strip->GetPage(), 0);
	QStringList shown = Shown(strip);
	// Sorted because only who is shown matters here, not the order.
	shown.sort();
	EXPECT_EQ(shown, (QStringList{"g1", "g2", "g3", "self"}));

	// One page: NextPage does nothing.
	strip->NextPage();
	EXPECT_EQ(strip->GetPage(), 0);
	EXPECT_EQ(Shown(strip).size(), 4);
}

TEST_F(TileContainerTest, VerticalStripWithoutAMainView)
{
	JoinUsers(2);
	QVBoxLayout ownLayout;
	// Declared after ownLayout, so the strip is destroyed first, while the layout it was given
	// still exists. Without a main view the count covers the guests alone and can fall to 0.
	VViewContainWidget strip(&ownLayout, nullptr, window.get());
	EXPECT_EQ(strip.GetViewCount(), 2);
	EXPECT_EQ(strip.GetTileHeight(), 128);
	RaiseRtc(0);
	ASSERT_TRUE(WaitFor([&] { return strip.GetViewCount() == 0; }));
}

TEST_F(TileContainerTest, FullScreenViewHoldsTheMainViewInItsStrip)
{
	JoinUsers(2);
	QWidget classWindow;
	auto *classLayout = new QVBoxLayout(&classWindow);
	auto *classView = new QLabel("Class view");
	classLayout->addWidget(classView);
	window->mainView->CreateFloatWidgets();
	window->show();
	{
		// The inner scope ends this widget's life before the last check, which needs its
		// destructor to have returned the main view.
		FullScreenWidget full(classLayout, classView, window->hostLayout, window->mainView);
		auto *strip = qobject_cast<VViewContainWidget *>(full.Strip());
		ASSERT_NE(strip, nullptr);
		EXPECT_EQ(strip->GetViewCount(), 3);
		EXPECT_EQ(strip->GetViews()[0], window->mainView);
		EXPECT_EQ(window->hostLayout->count(), 0);
		ASSERT_TRUE(LaidOut(strip));
		EXPECT_EQ(window->mainView->parentWidget(), strip);
		EXPECT_FALSE(window->mainView->isHidden());
		// The main view's overlays follow it into the full-screen view, also while the
		// window it came from is hidden.
		window->hide();
		QStackedWidget *stack = window->mainView->GetOverlayStack();
		// Positions are compared in screen coordinates, which hold whatever parents the stack and
		// the view have. The overlays may follow late, so the state is polled.
		EXPECT_TRUE(QTest::qWaitFor([&] {
			return stack->isVisible() &&
			       stack->mapToGlobal({0, 0}) == window->mainView->mapToGlobal({0, 0}) &&
			       stack->size() == window->mainView->size();
		}));
	}
	EXPECT_EQ(window->hostLayout->indexOf(window->mainView), 0);
}

TEST_F(TileContainerTest, SwapMainViewExchangesTheMainArea)
{
	auto *strip = Make<HViewContainWidget>(QSize(1000, 81));
	auto *sideLayout = new QVBoxLayout;
	auto *document = new QLabel("Document");
	sideLayout->addWidget(document);
	window->videoLayout->addLayout(sideLayout);
	// The two layouts exchange their content: the document moves to the window's old host layout,
	// and the strip then regards sideLayout as its host.
	strip->SwapMainView(sideLayout);
	EXPECT_EQ(sideLayout->indexOf(window->mainView), 0);
	EXPECT_EQ(window->hostLayout->indexOf(document), 0);
	EXPECT_EQ(strip->GetHostLayout(), sideLayout);

	auto *empty = new QVBoxLayout;
	window->videoLayout->addLayout(empty);
	// An empty layout has nothing to give in exchange, so the call changes neither the host nor
	// the main view's place.
	strip->SwapMainView(empty);
	EXPECT_EQ(strip->GetHostLayout(), sideLayout);
	EXPECT_EQ(sideLayout->indexOf(window->mainView), 0);
}
