#include "ScenePanelFixture.h"
#include "SourceControlWidget.h"
#include "SourceItemWidget.h"
#include "SourceListWidget.h"
#include "SourceRows.h"

#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>
#include <thread>

namespace
{

class SourceReorderTest : public ScenePanelFixture
{
protected:
	// Four solids, "D" on top: rows D, C, B, A.
	OBSScene FourItems()
	{
		StartEngine();
		OBSScene scene = CurrentScene();
		for (const char *name : {"A", "B", "C", "D"})
			AddSolid(scene, name);
		Drain();
		return scene;
	}
	// The drop of a dragged row before row `to`, through the list's model as a drop
	// on the list hands it over.
	bool Drop(int from, int to)
	{
		QAbstractItemModel *model = SourceList()->model();
		std::unique_ptr<QMimeData> data(model->mimeData({model->index(from, 0)}));
		return model->dropMimeData(data.get(), Qt::MoveAction, to, 0, QModelIndex());
	}
	// Row r holds the item at scene index count - 1 - r, for every row.
	void ExpectRowsMatchSceneIndexes(obs_scene_t *scene)
	{
		const std::vector<OBSSceneItem> items = SceneItemsFromBottom(scene);
		ASSERT_EQ(int(items.size()), SourceList()->count());
		const int count = SourceList()->count();
		for (int r = 0; r < count; ++r)
			EXPECT_EQ(ItemOfRow(SourceList()->item(r)), items[size_t(count - 1 - r)])
			    << "row " << r;
	}
};

TEST_F(SourceReorderTest, AfterADropRowRIsSceneIndexCountMinusOneMinusR)
{
	const struct {
		int from;
		int to;
		std::vector<std::string> rows;
	} drops[] = {
	    {3, 0, {"A", "D", "C", "B"}}, // the bottom row to the top
	    {1, 4, {"A", "C", "B", "D"}}, // a row to the end
	    {0, 2, {"C", "A", "B", "D"}}, // the top row down one
	    {2, 1, {"C", "B", "A", "D"}}, // up one
	    {1, 1, {"C", "B", "A", "D"}}, // onto itself
	    {1, 2, {"C", "B", "A", "D"}}, // just below itself
	};
	OBSScene scene = FourItems();
	for (const auto &drop : drops) {
		SCOPED_TRACE(std::to_string(drop.from) + " before " + std::to_string(drop.to));
		OBSSceneItem dragged = ItemOfRow(SourceList()->item(drop.from));
		SourceList()->setCurrentRow(drop.from);
		ASSERT_TRUE(Drop(drop.from, drop.to));
		EXPECT_EQ(RowNames(), drop.rows);
		EXPECT_EQ(TopFirstNames(scene), drop.rows);
		ExpectRowsMatchSceneIndexes(scene);
		// Current row, selection and the row widgets moved with the rows.
		EXPECT_EQ(ItemOfRow(SourceList()->currentItem()), dragged);
		EXPECT_TRUE(obs_sceneitem_selected(dragged));
		for (int r = 0; r < SourceList()->count(); ++r)
			EXPECT_EQ(RowWidget(SourceList(), r)->Item(),
				  ItemOfRow(SourceList()->item(r)));
		Drain();
		EXPECT_EQ(RowNames(), drop.rows);
	}
}

TEST_F(SourceReorderTest, DropsThatAreNotThisListsRowsChangeNothing)
{
	OBSScene scene = FourItems();
	const std::vector<std::string> order = TopFirstNames(scene);
	QAbstractItemModel *model = SourceList()->model();

	QMimeData text;
	text.setText("D");
	EXPECT_FALSE(model->dropMimeData(&text, Qt::MoveAction, 0, 0, QModelIndex()));

	// Rows dragged from another list of the same kind.
	SourceListWidget other;
	other.addItem(MakeItemRow(ItemOfRow(SourceList()->item(3))));
	std::unique_ptr<QMimeData> foreign(other.model()->mimeData({other.model()->index(0, 0)}));
	EXPECT_FALSE(model->dropMimeData(foreign.get(), Qt::MoveAction, 0, 0, QModelIndex()));

	// A drop event that did not start in this list is not accepted.
	std::unique_ptr<QMimeData> own(model->mimeData({model->index(3, 0)}));
	const QPoint top =
	    SourceList()->visualItemRect(SourceList()->item(0)).topLeft() + QPoint(5, 1);
	QDropEvent event(top, Qt::MoveAction, own.get(), Qt::LeftButton, Qt::NoModifier);
	QCoreApplication::sendEvent(SourceList()->viewport(), &event);
	EXPECT_FALSE(event.isAccepted());

	EXPECT_EQ(RowNames(), order);
	EXPECT_EQ(TopFirstNames(scene), order);
}

TEST_F(SourceReorderTest, MoveToTopFollowedByADragKeepsTheItemOnTop)
{
	StartEngine();
	OBSScene scene = CurrentScene();
	obs_sceneitem_t *a = AddSolid(scene, "A");
	AddSolid(scene, "B");
	AddSolid(scene, "C");
	Drain();
	SourceItemWidget *row = RowWidget(SourceList(), 2);
	QTest::mouseClick(row->findChild<QPushButton *>("menuButton"), Qt::LeftButton);
	QTest::mouseClick(row->findChild<QPushButton *>("moveTopButton"), Qt::LeftButton);
	// The row moved with its item, with nothing run in between.
	EXPECT_EQ(RowNames(), (std::vector<std::string>{"A", "C", "B"}));
	ASSERT_TRUE(Drop(2, 1));
	EXPECT_EQ(TopFirstNames(scene), (std::vector<std::string>{"A", "B", "C"}));
	EXPECT_EQ(SceneItemsFromBottom(scene).back(), a);

	// An order changed elsewhere (the preview's menu, another thread) is followed too.
	std::thread([a] { obs_sceneitem_set_order(a, OBS_ORDER_MOVE_BOTTOM); }).join();
	Drain();
	EXPECT_EQ(RowNames(), (std::vector<std::string>{"B", "C", "A"}));
	ASSERT_TRUE(Drop(1, 0));
	EXPECT_EQ(TopFirstNames(scene), (std::vector<std::string>{"C", "B", "A"}));
	ExpectRowsMatchSceneIndexes(scene);
}

TEST_F(SourceReorderTest, AnOrderIsAppliedOnlyWhenTheRowsHoldExactlyTheScenesItems)
{
	OBSScene scene = FourItems();
	// An item added on another thread: its row comes with the queued event.
	std::thread([&] {
		OBSDataAutoRelease settings = obs_data_create();
		OBSSourceAutoRelease late =
		    obs_source_create("korvo_test_solid", "Late", settings, nullptr);
		obs_scene_add(scene, late);
	}).join();
	const std::vector<std::string> before = TopFirstNames(scene);
	ASSERT_EQ(before.size(), 5u);
	EXPECT_EQ(SourceList()->count(), 4);

	// The drop moves the row, but the scene keeps its order and every item.
	Drop(3, 0);
	EXPECT_EQ(TopFirstNames(scene), before);
	Drain();
	EXPECT_EQ(RowNames(), before);
	ExpectRowsMatchSceneIndexes(scene);

	// In step again, drops apply.
	ASSERT_TRUE(Drop(4, 0));
	EXPECT_EQ(TopFirstNames(scene).front(), before.back());
	ExpectRowsMatchSceneIndexes(scene);
}

TEST_F(SourceReorderTest, OnlyALeftDoubleClickReachesTheList)
{
	FourItems();
	QSignalSpy doubleClicks(SourceList(), &QListWidget::itemDoubleClicked);
	const QPoint row = SourceList()->visualItemRect(SourceList()->item(1)).center();
	// A widget gets the second press of a double click as the double click itself.
	QTest::mouseClick(SourceList()->viewport(), Qt::RightButton, {}, row);
	QTest::mouseDClick(SourceList()->viewport(), Qt::RightButton, {}, row);
	EXPECT_EQ(doubleClicks.count(), 0);
	QTest::mouseClick(SourceList()->viewport(), Qt::LeftButton, {}, row);
	QTest::mouseDClick(SourceList()->viewport(), Qt::LeftButton, {}, row);
	EXPECT_EQ(doubleClicks.count(), 1);
}

TEST_F(SourceReorderTest, TheEnginesReorderSlotMovesOneRow)
{
	OBSScene scene = FourItems();
	obs_sceneitem_t *a = ItemOfRow(SourceList()->item(3));
	SourceList()->setCurrentRow(3);
	panel->OnReorderSceneItem(a, 3);
	EXPECT_EQ(RowNames(), (std::vector<std::string>{"A", "D", "C", "B"}));
	EXPECT_EQ(SourceList()->currentRow(), 0);
	panel->OnReorderSceneItem(a, 3);
	EXPECT_EQ(RowNames(), (std::vector<std::string>{"A", "D", "C", "B"}));
}

} // namespace
