#include "BasicTips.h"
#include "DocManagerDialog.h"
#include "DocRowRecord.h"
#include "DocumentViewFixture.h"
#include "DocumentViewWidget.h"
#include "EngineEventObserve.h"
#include "ScreenshotFolder.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTableView>
#include <QTest>

namespace
{

// The document player and the document manager as a host sees them, in the Dark theme on
// the X screen: <build>/screenshots/document-player.png and document-manager.png.
class DocumentScreenshotsTest : public DocumentViewFixture
{
protected:
	static bool IsBlue(QRgb pixel)
	{
		return qBlue(pixel) > 200 && qRed(pixel) < 90 && qGreen(pixel) > 100 &&
		       qGreen(pixel) < 160;
	}
	// Whether some pixel of the row of the image at y is the theme's selection blue.
	static bool RowHasBlue(const QImage &image, int y)
	{
		for (int x = 0; x < image.width(); x++) {
			if (IsBlue(image.pixel(x, y)))
				return true;
		}
		return false;
	}

	// Pixels of the area of the image as light as the page picture's text.
	static int LightPixels(const QImage &image, const QRect &area)
	{
		int light = 0;
		const QRect inside = area.intersected(image.rect());
		for (int y = inside.top(); y <= inside.bottom(); y += 2) {
			for (int x = inside.left(); x <= inside.right(); x += 2) {
				const QRgb pixel = image.pixel(x, y);
				light += qRed(pixel) > 200 && qGreen(pixel) > 200 && qBlue(pixel) > 200;
			}
		}
		return light;
	}
	// The same of the widget as the screen shows it.
	static int LightPixels(QWidget *widget)
	{
		const QPoint at = widget->mapToGlobal(QPoint(0, 0));
		const QImage image = widget->screen()
					 ->grabWindow(0, at.x(), at.y(), widget->width(), widget->height())
					 .toImage();
		return LightPixels(image, image.rect());
	}

	ScreenshotFolder shots;
};

TEST_F(DocumentScreenshotsTest, ThePlayerWithItsTabsAndPageThumbnails)
{
	ASSERT_NO_FATAL_FAILURE(StartRoom());
	ASSERT_NO_FATAL_FAILURE(OpenView(true, QSize(1120, 720)));
	ASSERT_NO_FATAL_FAILURE(OpenDemoDocument());
	view->findChild<QPushButton *>("hideListBtn")->click();
	QListWidget *pages = view->findChild<QListWidget *>("previewDocList");
	pages->setCurrentRow(1);
	ASSERT_TRUE(WaitPageState([](const QJsonObject &state) {
		return state["pageId"] == 1 && state["name"] == "Lesson 1.pptx" &&
		       state["pictureShown"].toBool();
	}));
	// The page picture is on screen once the page has drawn it.

	// The web engine's frame reaches the screen a little after the page drew it, and may
	// be drawn again while the window repaints: the picture is taken once it shows the page.
	QWidget *web = view->findChild<QWidget *>("webContainer");
	QImage image;
	for (int attempt = 0; attempt < 5 && LightPixels(image, web->geometry()) <= 200; attempt++) {
		ASSERT_TRUE(WaitFor([&] { return LightPixels(web) > 200; }));
		image = shots.Take(view.get(), "document-player");
	}
	ASSERT_FALSE(image.isNull());
	EXPECT_GT(LightPixels(image, web->geometry()), 200);
	EXPECT_TRUE(ScreenshotFolder::LooksLikeAWindow(image));
	const QRect bar = view->findChild<QWidget *>("controlWidget")->geometry();
	EXPECT_TRUE(ScreenshotFolder::IsDark(image, QPoint(bar.center().x(), bar.center().y())));
	// The current tab's underline and the selected thumbnail are the theme's blue.
	QTabBar *tabs = view->findChild<QTabBar *>("tabDocBarRudorEruza");
	const QRect current = tabs->tabRect(tabs->currentIndex());
	EXPECT_TRUE(RowHasBlue(image, tabs->mapTo(view.get(), current.bottomLeft()).y()));
	const QRect selected = pages->visualItemRect(pages->item(1))
				   .translated(pages->viewport()->mapTo(view.get(), QPoint(0, 0)));
	EXPECT_TRUE(IsBlue(image.pixel(selected.left() + 2, selected.center().y())));
}

TEST_F(DocumentScreenshotsTest, TheManagerWithARowInEachState)
{
	ASSERT_NO_FATAL_FAILURE(StartRoom());
	const int lists = Count("OnUpdateListComplete");
	DocManagerDialog dialog(nullptr);
	ASSERT_TRUE(WaitFor([&] { return Count("OnUpdateListComplete") > lists; }));
	// Rows come in at the top: from the top, uploading, converting, loading pages, failed
	// and ready.
	dialog.resize(720, 500);
	dialog.OnAddDocument("Scan of the board.png", "scan", "common", false);
	dialog.OnAddDocument("Handout.pdf", "handout", "common", false);
	dialog.OnAddDocument("Welcome slides with a long name for the first lesson.pptx", "slides",
			     "animate", true);
	dialog.OnAddDocument("Quarterly figures.xlsx", "sheet", "common", false);
	dialog.OnUploadProcess("sheet", 41, 100);
	dialog.OnTranfromComplete("slides", 7, "");
	dialog.OnDownloadProcess("handout", 2, 5);
	dialog.OnTranfromComplete("scan", 8, "");

	// The list's toast of the opening has gone.
	ASSERT_TRUE(ScreenshotFolder::ShowPainted(&dialog));
	ASSERT_TRUE(WaitFor([&] { return dialog.findChildren<BasicTips *>().isEmpty(); }, 10000));
	const QImage image = shots.Take(&dialog, "document-manager");
	ASSERT_FALSE(image.isNull());
	EXPECT_TRUE(ScreenshotFolder::LooksLikeAWindow(image));
	EXPECT_TRUE(ScreenshotFolder::IsDark(image, QPoint(dialog.width() / 2, 70)));
	EXPECT_EQ(dialog.Table()->model()->rowCount(), 5);
	QStringList shown;
	for (const char *id : {"sheet", "slides", "handout", "scan", "demo-topclass-lesson"})
		shown << (dialog.Row(id)->HasWidgets() ? dialog.Row(id)->statusText->text() : QString());
	EXPECT_EQ(shown, QStringList({"Uploading 41%", "Converting", "Loading pages 40%",
				      "Conversion failed", "Ready"}));
}

} // namespace
