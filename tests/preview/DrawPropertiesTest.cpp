/*
 * Checks the panel for white boards and documents against a live document source. Each test adds
 * an item with chosen settings, opens the panel on it, works the child widgets and compares them
 * with the stored settings and the window's counters. Some changes come back to the panel only
 * through signals and queued calls, so those tests process events until the answer has arrived.
 * Others check directly what the panel must do at once.
 */
#include "DrawProperties.h"
#include "EventLoopWait.h"
#include "ObsTestRuntime.h"
#include "PropertyPanelFixture.h"
#include "PageListModel.h"
#include "PageListView.h"
#include "PreviewItemDelegate.h"

#include <QCheckBox>
#include <QDir>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <safefile/DocumentFolder.h>

#include <atomic>
#include <string>

namespace
{

// Supplies document items and short ways to read the page list. A "doc_type" of 0 is the white
// board, which takes its pages from "wb_count"; 1 is a document, which takes them from
// "doc_count".
class DrawPropertiesTest : public PropertyPanelFixture
{
protected:
	OBSSceneItem AddDocument(int docType, const char *fileId, int docCount, int wbCount = 5)
	{
		OBSDataAutoRelease settings = obs_data_create();
		obs_data_set_int(settings, "doc_type", docType);
		obs_data_set_string(settings, "file_id", fileId);
		// The panel uses the last part of this path, "Plants.pptx", as the tab's title once a
		// document is chosen.
		obs_data_set_string(settings, "local_file", "/home/teacher/Lessons/Plants.pptx");
		obs_data_set_int(settings, "doc_count", docCount);
		obs_data_set_int(settings, "wb_count", wbCount);
		return AddItem("document_source", "Board", settings);
	}

	// The marker text keeps a row that does not exist apart from a page with an empty path, as
	// white board pages have.
	static QString PagePath(PageListView *list, int row)
	{
		const QModelIndex index = list->model()->index(row, 0);
		return index.isValid() ? index.data(PageListModel::PicturePathRole).toString()
				       : QString("<no page>");
	}

	static int Rows(PageListView *list) { return list->model()->rowCount(); }

	// Counts the source's "update_properties" signals.
	struct UpdateCounter {
		explicit UpdateCounter(obs_source_t *source)
		{
			signal.Connect(
			    obs_source_get_signal_handler(source), "update_properties",
			    [](void *data, calldata_t *) {
				    ++*static_cast<std::atomic<int> *>(data);
			    },
			    &count);
		}
		// Atomic because libobs may raise the signal on a thread other than the one reading the
		// count.
		std::atomic<int> count{0};
		// Declared after the count, so it is destroyed first: the callback is disconnected before
		// the number it writes to goes away.
		OBSSignal signal;
	};
};

TEST_F(DrawPropertiesTest, ADocumentNotYetChosenOffersToOpenOne)
{
	// The file id "empty" with no pages is how a document not yet chosen is stored.
	OBSSceneItem item = AddDocument(1, "empty", 0);
	DrawProperties *panel = OpenPanel<DrawProperties>(item);
	EXPECT_EQ(Child<QTabBar>(panel, "tabDocBar")->currentIndex(), 1);
	EXPECT_EQ(Child<QTabBar>(panel, "tabDocBar")->tabText(1), "Document");
	auto *select = Child<QWidget>(panel, "selectDocument");
	EXPECT_TRUE(select->isVisible());
	EXPECT_EQ(select->property("text").toString(), "Open a document");
	EXPECT_FALSE(Child<QCheckBox>(panel, "openDrawBtn")->isChecked());
	EXPECT_FALSE(Child<QFrame>(panel, "drawFrame")->isVisible());
	EXPECT_FALSE(Child<QFrame>(panel, "pageFrame")->isVisible());
	EXPECT_FALSE(Child<PageListView>(panel, "previewDocList")->isVisible());

	QTest::mouseClick(select, Qt::LeftButton);
	// Runs queued calls, so that the request to open a document has reached the window before its
	// counter is read.
	Drain();
	EXPECT_EQ(window->documentOpens, 1);
}

TEST_F(DrawPropertiesTest, ThreePagesShowThreeThumbnailsAndPagingStopsAtBothEnds)
{
	OBSSceneItem item = AddDocument(1, "Lesson-7", 3);
	obs_source_t *source = obs_sceneitem_get_source(item);
	// All the settings are compared as text, so a write to any of them shows. The text is copied
	// because its buffer belongs to the data object.
	const std::string before = obs_data_get_json(Settings(source));
	DrawProperties *panel = OpenPanel<DrawProperties>(item);
	EXPECT_EQ(obs_data_get_json(Settings(source)), before) << "opening wrote settings back";

	auto *list = Child<PageListView>(panel, "previewDocList");
	auto *label = Child<QLabel>(panel, "pageInfoLabel");
	// Mind the names: pageDownBtn leads to the page before, pageUpBtn to the page after.
	auto *previous = Child<QPushButton>(panel, "pageDownBtn");
	auto *next = Child<QPushButton>(panel, "pageUpBtn");
	ASSERT_EQ(Rows(list), 3);
	const QString folder = roots->dataRoot() + "/korvolive-studio/image/Lesson-7/";
	// File names count from 0 with four digits, so row 2 is Lesson-7_0002_s.jpeg, while the label
	// counts from 1.
	for (int i = 0; i < 3; ++i)
		EXPECT_EQ(PagePath(list, i),
			  folder + QString("Lesson-7_%1_s.jpeg").arg(i, 4, 10, QChar('0')));
	EXPECT_EQ(list->currentRow(), 0);
	EXPECT_EQ(label->text(), "1/3");
	EXPECT_EQ(Child<QTabBar>(panel, "tabDocBar")->tabText(1), "Plants.pptx");
	EXPECT_TRUE(list->isVisible());
	EXPECT_FALSE(previous->isEnabled()) << "a page before the first is offered";
	EXPECT_TRUE(next->isEnabled());

	// Each page change is answered once, the panel refreshes from the answer, and its
	// refresh writes nothing that would be answered again. The last page has no next one
	// and the first no previous one: paging there changes nothing.
	UpdateCounter updates(source);
	// A button to use, and the row and button states expected afterwards.
	struct Step {
		QPushButton *button;
		int row;
		bool previousEnabled, nextEnabled;
	};
	// Goes 0, 1, 2, tries to pass the end, returns to 1 and 0, and tries to pass the start. Four
	// of the six steps change the page, so the counters must end at 4.
	const Step steps[] = {{next, 1, true, true},      {next, 2, true, false},
			      {next, 2, true, false},     {previous, 1, true, true},
			      {previous, 0, false, true}, {previous, 0, false, true}};
	int changes = 0;
	for (const Step &step : steps) {
		const int rowBefore = list->currentRow();
		// A disabled button takes no click: the slot is what a click would run.
		if (step.button->isEnabled())
			QTest::mouseClick(step.button, Qt::LeftButton);
		else if (step.button == next)
			panel->on_pageUpBtn_clicked();
		else
			panel->on_pageDownBtn_clicked();
		EXPECT_EQ(list->currentRow(), step.row);
		EXPECT_EQ(label->text(), QString("%1/3").arg(step.row + 1));
		EXPECT_EQ(obs_data_get_int(Settings(source), "doc_index"), step.row);
		EXPECT_EQ(previous->isEnabled(), step.previousEnabled) << "on page " << step.row;
		EXPECT_EQ(next->isEnabled(), step.nextEnabled) << "on page " << step.row;
		// No answer comes when the page stays the same, so waiting for one would only time out.
		if (step.row == rowBefore)
			continue;
		++changes;
		// Each answer is awaited before the next step, so the panel has taken in one change before
		// the next is made.
		ASSERT_TRUE(ProcessEventsUntil([&] { return window->documentTips == changes; }));
	}
	// A write of the refresh would be applied by the video thread on its next tick and
	// answered through two calls handed to this thread: all that has happened by now.
	ASSERT_TRUE(WaitForVideoTicks(2));
	ASSERT_TRUE(HandlePostedEvents(3));
	Drain();
	// Four updates and four answers: a higher number would mean that a refresh had written
	// settings and set off another round.
	EXPECT_EQ(updates.count.load(), changes);
	EXPECT_EQ(window->documentTips, changes);
	EXPECT_EQ(label->text(), "1/3");
}

TEST_F(DrawPropertiesTest, AWhiteBoardShowsBlankNumberedPages)
{
	// No document pages but four white board pages, so the rows can only come from "wb_count".
	OBSSceneItem item = AddDocument(0, "empty", 0, 4);
	DrawProperties *panel = OpenPanel<DrawProperties>(item);
	auto *list = Child<PageListView>(panel, "previewDocList");
	ASSERT_EQ(Rows(list), 4);
	EXPECT_FALSE(Child<QWidget>(panel, "selectDocument")->isVisible());
	for (int i = 0; i < 4; ++i) {
		const QModelIndex index = list->model()->index(i, 0);
		// A white board has no picture files; its pages carry only a number, counted from 1.
		EXPECT_TRUE(index.data(PageListModel::PicturePathRole).toString().isEmpty());
		EXPECT_EQ(index.data(PageListModel::PageNumberRole).toInt(), i + 1);
	}
	// Each row is painted as a white page: the middle of each cell is white.
	const QImage shot = list->viewport()->grab().toImage();
	for (int i = 0; i < 4; ++i) {
		const QRect cell = list->visualRect(list->model()->index(i, 0));
		// The mask drops the alpha byte, so only red, green and blue are compared.
		EXPECT_EQ(shot.pixel(cell.center().x() - 20, cell.center().y()) & 0xFFFFFF,
			  0xFFFFFFu)
		    << "page " << i + 1;
	}
	EXPECT_EQ(Child<QLabel>(panel, "pageInfoLabel")->text(), "1/4");
}

TEST_F(DrawPropertiesTest, AFileIdFromTheServiceNeverLeadsOutOfThePicturesFolder)
{
	// Used as it stands, this id would climb two folders up from the pictures.
	OBSSceneItem item = AddDocument(1, "../../secrets", 1);
	DrawProperties *panel = OpenPanel<DrawProperties>(item);
	const QString path = PagePath(Child<PageListView>(panel, "previewDocList"), 0);
	const QString folder = roots->dataRoot() + "/korvolive-studio/image/";
	EXPECT_TRUE(path.startsWith(folder)) << path.toStdString();
	// One folder of its own below the pictures, however the path is read.
	EXPECT_EQ(path.mid(folder.size()).count('/'), 1) << path.toStdString();
	// cleanPath resolves any ".." parts, so the path must still begin with the pictures folder
	// afterwards.
	EXPECT_EQ(QDir::cleanPath(path).left(folder.size()), folder) << path.toStdString();
}

TEST_F(DrawPropertiesTest, StoredToolAndColourAreCheckedAndChoicesAreWritten)
{
	// Stored numbers and the buttons that must be checked for them.
	struct Case {
		long long shape, colour;
		const char *tool, *swatch;
	};
	// Red is in the lowest byte: 255 is red and 0xFF0000 blue. Black is stored as 1, while 0 shows
	// as red. Shape 9 and colour 0x123456 belong to no button, so pen and red are shown instead.
	const Case cases[] = {
	    {0, 0, "penButton", "redColorBtn"},        {1, 255, "penButton", "redColorBtn"},
	    {2, 1, "lineButton", "blackColorBtn"},     {3, 0xFF0000, "rectButton", "blueColorBtn"},
	    {9, 0x123456, "penButton", "redColorBtn"},
	};
	for (const Case &c : cases) {
		OBSSceneItem item = AddDocument(0, "empty", 0);
		obs_source_t *source = obs_sceneitem_get_source(item);
		OBSDataAutoRelease stored = obs_data_create();
		obs_data_set_int(stored, "shape", c.shape);
		obs_data_set_int(stored, "color", c.colour);
		obs_source_update(source, stored);
		DrawProperties *panel = OpenPanel<DrawProperties>(item);
		EXPECT_TRUE(Child<QPushButton>(panel, c.tool)->isChecked()) << c.shape;
		EXPECT_TRUE(Child<QPushButton>(panel, c.swatch)->isChecked()) << c.colour;
		// The fallback is for display only: a stored shape of 9 must still be 9 after the panel
		// has opened.
		EXPECT_EQ(obs_data_get_int(Settings(source), "shape"), c.shape);
		// The panel goes before its item is removed, so no panel from an earlier case reacts to
		// the later ones.
		delete panel;
		obs_sceneitem_remove(item);
	}

	OBSSceneItem item = AddDocument(0, "empty", 0);
	obs_source_t *source = obs_sceneitem_get_source(item);
	DrawProperties *panel = OpenPanel<DrawProperties>(item);
	QTest::mouseClick(Child<QCheckBox>(panel, "openDrawBtn"), Qt::LeftButton);
	// The draw box and the item's lock are one state. This is the way from the box to the lock;
	// the next test takes the other way.
	EXPECT_TRUE(obs_sceneitem_locked(item));
	ASSERT_TRUE(Child<QFrame>(panel, "drawFrame")->isVisible());
	QTest::mouseClick(Child<QPushButton>(panel, "rectButton"), Qt::LeftButton);
	QTest::mouseClick(Child<QPushButton>(panel, "blackColorBtn"), Qt::LeftButton);
	EXPECT_EQ(obs_data_get_int(Settings(source), "shape"), 3);
	EXPECT_EQ(obs_data_get_int(Settings(source), "color"), 1);
	QTest::mouseClick(Child<QPushButton>(panel, "purpleColorBtn"), Qt::LeftButton);
	// By the same byte order, 0x7F0055 is blue 127, green 0 and red 85.
	EXPECT_EQ(obs_data_get_int(Settings(source), "color"), 0x7F0055);
}

TEST_F(DrawPropertiesTest, TheDrawBoxFollowsTheItemLockFromElsewhere)
{
	OBSSceneItem item = AddDocument(0, "empty", 0);
	DrawProperties *panel = OpenPanel<DrawProperties>(item);
	auto *draw = Child<QCheckBox>(panel, "openDrawBtn");
	EXPECT_FALSE(draw->isChecked());
	obs_sceneitem_set_locked(item, true);
	// The lock is set on the item and not through the panel, so the box follows only once events
	// are processed.
	ASSERT_TRUE(ProcessEventsUntil([&] { return draw->isChecked(); }));
	EXPECT_TRUE(Child<QFrame>(panel, "drawFrame")->isVisible());
	obs_sceneitem_set_locked(item, false);
	ASSERT_TRUE(ProcessEventsUntil([&] { return !draw->isChecked(); }));
	EXPECT_FALSE(Child<QFrame>(panel, "drawFrame")->isVisible());
}

TEST_F(DrawPropertiesTest, ChangingTabsWaitsForTheSourcesAnswer)
{
	OBSSceneItem item = AddDocument(0, "Lesson-7", 3);
	obs_source_t *source = obs_sceneitem_get_source(item);
	DrawProperties *panel = OpenPanel<DrawProperties>(item);
	auto *tabs = Child<QTabBar>(panel, "tabDocBar");
	tabs->setCurrentIndex(1);
	// The new type is written at once, but the tabs stay off until the source answers, so no
	// second change can be made in between.
	EXPECT_FALSE(tabs->isEnabled());
	EXPECT_EQ(obs_data_get_int(Settings(source), "doc_type"), 1);
	ASSERT_TRUE(ProcessEventsUntil([&] { return tabs->isEnabled(); }));
	// Three rows come from "doc_count"; the white board's "wb_count" of 5 must no longer be in
	// use.
	EXPECT_EQ(Rows(Child<PageListView>(panel, "previewDocList")), 3);
	EXPECT_TRUE(Child<QWidget>(panel, "selectDocument")->isVisible());
}

TEST_F(DrawPropertiesTest, InAClassTheItemIsLockedAndTheDrawBoxHidden)
{
	// Set before the item is added and the panel opened. The test itself never locks the item, so
	// the lock found below must come from those steps.
	SetLiveScene(1);
	OBSSceneItem item = AddDocument(0, "empty", 0);
	DrawProperties *panel = OpenPanel<DrawProperties>(item);
	EXPECT_TRUE(obs_sceneitem_locked(item));
	EXPECT_FALSE(Child<QCheckBox>(panel, "openDrawBtn")->isVisible());
}

// A room may open a document of thousands of pages, or claim two thousand million: the
// count is taken as at most 10,000, and the list makes a page only for the rows it shows,
// so the panel costs the GUI thread as little for 10,000 pages as for three.
TEST_F(DrawPropertiesTest, HugePageCountsMakeOnlyTheRowsThatShow)
{
	const struct {
		long long count;
		int rows;
	} cases[] = {{10000, 10000}, {2000000000, maxDocumentPages}, {-5, 0}};
	// 10,000 is accepted as it is, two thousand million is cut to the limit, and -5 counts as no
	// pages.
	for (const auto &c : cases) {
		SCOPED_TRACE(c.count);
		OBSSceneItem item = AddDocument(1, "Big-1", 1);
		OBSDataAutoRelease stored = obs_data_create();
		obs_data_set_int(stored, "doc_count", c.count);
		obs_source_update(obs_sceneitem_get_source(item), stored);
		DrawProperties *panel = OpenPanel<DrawProperties>(item);
		auto *list = Child<PageListView>(panel, "previewDocList");
		// The delegate counts the pages it makes, which is how the test sees the work done for
		// painting.
		auto *delegate = qobject_cast<PreviewItemDelegate *>(list->itemDelegate());
		ASSERT_NE(delegate, nullptr);
		// repaint paints before it returns, so the count already covers the visible rows.
		list->viewport()->repaint();
		EXPECT_EQ(Rows(list), c.rows);
		const QString counted = QString("/%1").arg(c.rows);
		EXPECT_TRUE(Child<QLabel>(panel, "pageInfoLabel")->text().endsWith(counted));
		// 128-pixel rows 3 apart: what a panel of this width shows, and no more.
		const int shown = list->viewport()->width() / 131 + 2;
		// An empty list paints no page, so the lower bound applies only when there are rows.
		if (c.rows > 0) {
			EXPECT_GE(delegate->PagesMade(), 1);
		}
		EXPECT_LE(delegate->PagesMade(), shown);
		if (c.rows > 0) {
			// The last page, chosen in the list: the rows shown there are made, and
			// there is no page after it.
			list->setCurrentRow(c.rows - 1);
			// The one argument fills both places, giving "10000/10000".
			EXPECT_EQ(Child<QLabel>(panel, "pageInfoLabel")->text(),
				  QString("%1/%1").arg(c.rows));
			EXPECT_FALSE(Child<QPushButton>(panel, "pageUpBtn")->isEnabled());
			// The last of 10,000 pages has index 9999, which still fits the four digits. Only the
			// last 16 characters of the path are compared.
			EXPECT_EQ(PagePath(list, c.rows - 1).right(16),
				  QString("Big-1_%1_s.jpeg").arg(c.rows - 1, 4, 10, QChar('0')).right(16));
			list->viewport()->repaint();
			// The counter keeps running, so the limit is doubled: one screenful at the start and
			// one at the end.
			EXPECT_LE(delegate->PagesMade(), 2 * shown);
		}
		delete panel;
		obs_sceneitem_remove(item);
	}
}

} // namespace
