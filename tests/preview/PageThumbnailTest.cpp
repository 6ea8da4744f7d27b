#include "EventLoopWait.h"
#include "LargePicture.h"
#include "PageListModel.h"
#include "PageListView.h"
#include "PictureLoader.h"
#include "PreviewItemDelegate.h"
#include "previewItemWidget.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace
{

QRgb At(const QImage &image, int x, int y)
{
	return image.pixel(x, y) & 0xFFFFFF;
}

// A page picture of one colour, as the page download leaves it.
QString WritePage(const QTemporaryDir &folder, const QString &name, const QColor &colour,
		  const QSize &size = QSize(320, 180))
{
	QImage page(size, QImage::Format_RGB32);
	page.fill(colour);
	const QString path = folder.filePath(name);
	EXPECT_TRUE(page.save(path, "JPEG", 95));
	return path;
}

// Until the pictures asked for are read (off the GUI thread) and handed over.
bool PicturesRead()
{
	return ProcessEventsUntil([] { return PictureLoader::Pending() == 0; }, 10000);
}

// The page as drawn once the pictures it asked for are in.
QImage Paint(previewItemWidget &page)
{
	page.resize(128, 72);
	page.grab();
	EXPECT_TRUE(PicturesRead());
	return page.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

bool NearColour(QRgb pixel, QColor colour)
{
	return std::abs(qRed(pixel) - colour.red()) < 24 &&
	       std::abs(qGreen(pixel) - colour.green()) < 24 &&
	       std::abs(qBlue(pixel) - colour.blue()) < 24;
}

TEST(PageThumbnail, AnEmptyPathIsAWhitePageWithAFourPixelMargin)
{
	previewItemWidget page{QString()};
	page.setStyleSheet("background-color: #102030;");
	page.setAttribute(Qt::WA_StyledBackground);
	const QImage shot = Paint(page);
	// The number label sits at the bottom right; the other corners show the margin.
	EXPECT_EQ(At(shot, 4, 4), 0xFFFFFFu);
	EXPECT_EQ(At(shot, 123, 4), 0xFFFFFFu);
	EXPECT_EQ(At(shot, 4, 67), 0xFFFFFFu);
	EXPECT_NE(At(shot, 3, 3), 0xFFFFFFu);
	EXPECT_NE(At(shot, 124, 4), 0xFFFFFFu);
	EXPECT_NE(At(shot, 4, 68), 0xFFFFFFu);
	EXPECT_EQ(page.NumberLabel()->objectName(), "indexLabel");
}

TEST(PageThumbnail, APictureIsDecodedOnceAndKeptAtItsCellSize)
{
	QTemporaryDir folder;
	const QString path = WritePage(folder, "doc_0000_s.jpeg", QColor(200, 40, 40));
	previewItemWidget page(path);
	EXPECT_TRUE(NearColour(Paint(page).pixel(64, 36), QColor(200, 40, 40)));

	// Later paints draw what was decoded: the file is not read again.
	ASSERT_TRUE(QFile::remove(path));
	WritePage(folder, "doc_0000_s.jpeg", QColor(40, 40, 200));
	EXPECT_TRUE(NearColour(Paint(page).pixel(64, 36), QColor(200, 40, 40)));

	// A new cell size decodes the file again, at that size.
	page.resize(200, 112);
	page.grab();
	ASSERT_TRUE(PicturesRead());
	const QImage larger = page.grab().toImage();
	EXPECT_TRUE(NearColour(larger.pixel(100, 56), QColor(40, 40, 200)));
}

// A thumbnail as the service makes them is in the first paint; a larger picture is read off
// the GUI thread and shows in a later one.
TEST(PageThumbnail, ASmallPictureShowsInTheFirstPaintALargerOneOnceRead)
{
	QTemporaryDir folder;
	const struct {
		QSize size;
		bool inFirstPaint;
	} cases[] = {{QSize(192, 108), true}, {QSize(256, 256), true}, {QSize(320, 180), false}};
	for (const auto &test : cases) {
		SCOPED_TRACE(test.size.width());
		const QString path = WritePage(folder, QString("doc_%1_s.jpeg").arg(test.size.width()),
					       QColor(200, 40, 40), test.size);
		previewItemWidget page(path);
		page.resize(128, 72);
		const QImage first = page.grab().toImage();
		EXPECT_EQ(NearColour(first.pixel(64, 36), QColor(200, 40, 40)), test.inFirstPaint);
		EXPECT_EQ(PictureLoader::Pending() == 0, test.inFirstPaint);
		EXPECT_TRUE(NearColour(Paint(page).pixel(64, 36), QColor(200, 40, 40)));
	}
}

TEST(PageThumbnail, APageStillDownloadingShowsOnceItsFileIsThere)
{
	QTemporaryDir folder;
	const QString path = folder.filePath("late_0001_s.jpeg");
	previewItemWidget page(path);
	const QImage before = Paint(page);
	EXPECT_FALSE(NearColour(before.pixel(64, 36), QColor(40, 180, 40)));
	WritePage(folder, "late_0001_s.jpeg", QColor(40, 180, 40));
	EXPECT_TRUE(NearColour(Paint(page).pixel(64, 36), QColor(40, 180, 40)));
}

class PageListTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		list.setItemDelegate(new PreviewItemDelegate(&list));
		list.setFlow(QListView::LeftToRight);
		list.setSpacing(3);
		list.resize(600, 100);
		for (int i = 0; i < 4; ++i)
			AddRow(QString::number(i));
		list.show();
		ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
	}

	void AddRow(const QString &name)
	{
		auto *row = new QListWidgetItem(&list);
		row->setSizeHint(QSize(128, 72));
		auto *page = new previewItemWidget(QString());
		page->setObjectName(name);
		list.setItemWidget(row, page);
	}

	// The numbers of the rows' labels, after the list has painted.
	std::vector<QString> Numbers()
	{
		list.viewport()->repaint();
		std::vector<QString> numbers;
		for (int i = 0; i < list.count(); ++i) {
			auto *page =
			    qobject_cast<previewItemWidget *>(list.itemWidget(list.item(i)));
			numbers.push_back(page ? page->NumberLabel()->text() : QString());
		}
		return numbers;
	}

	QString NameOfRow(int row) { return list.itemWidget(list.item(row))->objectName(); }

	QListWidget list;
};

TEST_F(PageListTest, EachRowShowsItsPositionAfterRowsAreInsertedOrMoved)
{
	EXPECT_EQ(Numbers(), (std::vector<QString>{"1", "2", "3", "4"}));

	ASSERT_TRUE(list.model()->moveRow(QModelIndex(), 0, QModelIndex(), 4));
	EXPECT_EQ(NameOfRow(3), "0");
	EXPECT_EQ(Numbers(), (std::vector<QString>{"1", "2", "3", "4"}));

	auto *first = new QListWidgetItem();
	first->setSizeHint(QSize(128, 72));
	list.insertItem(0, first);
	list.setItemWidget(first, new previewItemWidget(QString()));
	EXPECT_EQ(Numbers(), (std::vector<QString>{"1", "2", "3", "4", "5"}));
}

TEST_F(PageListTest, ARowWithoutAPageWidgetOrADelegateOfNoListPaintsOnlyTheRow)
{
	auto *bare = new QListWidgetItem("bare", &list);
	bare->setSizeHint(QSize(128, 72));
	EXPECT_EQ(Numbers(), (std::vector<QString>{"1", "2", "3", "4", ""}));

	QWidget notAList;
	PreviewItemDelegate loose(&notAList);
	list.setItemDelegate(&loose);
	list.model()->moveRow(QModelIndex(), 0, QModelIndex(), 4);
	// The labels keep what they showed: nobody renumbers them.
	EXPECT_EQ(Numbers(), (std::vector<QString>{"2", "3", "4", "1", ""}));
	list.setItemDelegate(nullptr);
}

// Rows of a page model have no widgets: the delegate paints each from its picture, with its
// number, and makes page widgets only for the rows it paints.
TEST(PageModelList, RowsArePaintedFromTheirPicturesWithTheirNumbers)
{
	QTemporaryDir folder;
	const QColor colours[] = {QColor(200, 40, 40), QColor(40, 180, 40), QColor(40, 40, 200)};
	for (int i = 0; i < 3; ++i)
		WritePage(folder, QString("doc_%1_s.jpeg").arg(i, 4, 10, QChar('0')), colours[i]);
	PageListView list(nullptr);
	auto *delegate = new PreviewItemDelegate(&list);
	list.setItemDelegate(delegate);
	list.setFlow(QListView::LeftToRight);
	list.setSpacing(3);
	list.resize(600, 100);
	list.Pages()->SetPages(1000, folder.path(), "doc");
	list.show();
	ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
	list.viewport()->grab();
	ASSERT_TRUE(PicturesRead());
	const QImage shot = list.viewport()->grab().toImage();
	for (int i = 0; i < 3; ++i) {
		const QRect cell = list.visualRect(list.model()->index(i, 0));
		EXPECT_TRUE(NearColour(shot.pixel(cell.left() + 20, cell.center().y()), colours[i]))
		    << "page " << i + 1;
	}
	// A page whose picture is not there yet is blank, not a stale picture of another.
	const QRect fourth = list.visualRect(list.model()->index(3, 0));
	EXPECT_FALSE(NearColour(shot.pixel(fourth.left() + 20, fourth.center().y()), colours[2]));
	EXPECT_LE(delegate->PagesMade(), 600 / 131 + 2);
}

// Page pictures larger than the largest texture are not decoded: the list paints without
// holding up the window, its memory stays bounded, and those pages show no picture.
TEST(PageModelList, PagesLargerThanTheLargestTextureAreNotReadAndHoldNothingUp)
{
	QTemporaryDir folder;
	for (int i = 0; i < 3; ++i)
		ASSERT_TRUE(WriteLargePicture(
		    folder.filePath(QString("big_%1_s.jpeg").arg(i, 4, 10, QChar('0'))), 16000, 12000,
		    0x90));
	WritePage(folder, "big_0003_s.jpeg", QColor(40, 180, 40));
	const long long peakBefore = PeakResidentBytes();
	PageListView list(nullptr);
	list.setItemDelegate(new PreviewItemDelegate(&list));
	list.setFlow(QListView::LeftToRight);
	list.setSpacing(3);
	list.resize(600, 100);
	list.Pages()->SetPages(4, folder.path(), "big");
	int steps = 0;
	const HoldUp stall = LongestHoldUpWhile(
	    [&] {
		    if (steps++ == 0)
			    list.show();
		    list.viewport()->repaint();
		    return steps < 5 || PictureLoader::Pending() > 0;
	    },
	    20);
	EXPECT_TRUE(stall.Small()) << stall.Text();
	EXPECT_LT(PeakResidentBytes() - peakBefore, 256ll << 20);
	const QImage shot = list.viewport()->grab().toImage();
	for (int i = 0; i < 3; ++i) {
		const QRect cell = list.visualRect(list.model()->index(i, 0));
		EXPECT_FALSE(NearColour(shot.pixel(cell.left() + 20, cell.center().y()), QColor(0x90, 0x90, 0x90)))
		    << "page " << i + 1 << " was decoded";
	}
	const QRect fourth = list.visualRect(list.model()->index(3, 0));
	EXPECT_TRUE(NearColour(shot.pixel(fourth.left() + 20, fourth.center().y()), QColor(40, 180, 40)));
}

} // namespace
