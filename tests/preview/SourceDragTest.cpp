#include "PointerDrag.h"
#include "ScenePanelFixture.h"
#include "SourceListWidget.h"
#include "SourceRows.h"

#include <QTest>

namespace
{

class SourceDragTest : public ScenePanelFixture
{
};

TEST_F(SourceDragTest, ARowDraggedWithTheMouseReordersTheScene)
{
	StartEngine();
	OBSScene scene = CurrentScene();
	for (const char *name : {"A", "B", "C"})
		AddSolid(scene, name);
	Drain();
	ASSERT_EQ(RowNames(), (std::vector<std::string>{"C", "B", "A"}));

	// The bottom row, held by its title, over the top edge of the first row.
	QListWidget *list = SourceList();
	const QRect bottom = list->visualItemRect(list->item(2));
	const QRect top = list->visualItemRect(list->item(0));
	const QPoint from = list->viewport()->mapToGlobal(QPoint(120, bottom.center().y()));
	const QPoint to = list->viewport()->mapToGlobal(QPoint(120, top.top() + 3));
	ASSERT_TRUE(DragOnTheDisplayOnto(list->viewport(), from, to))
	    << "the drop never reached the list";
	Drain();

	EXPECT_EQ(RowNames(), (std::vector<std::string>{"A", "C", "B"}));
	EXPECT_EQ(TopFirstNames(scene), (std::vector<std::string>{"A", "C", "B"}));
	// Nothing was removed after the drop, and the dragged row is the current one.
	EXPECT_EQ(list->count(), 3);
	EXPECT_EQ(list->currentRow(), 0);
	for (int r = 0; r < list->count(); ++r)
		EXPECT_TRUE(list->itemWidget(list->item(r))) << r;
}

} // namespace
