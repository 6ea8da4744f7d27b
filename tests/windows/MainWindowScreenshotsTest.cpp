/*
 * Opens the main window with a camera, an image and a filtered text, and takes pictures of it, of
 * its add menu and of the output-mode dialog. The sources are placed first; the test then waits
 * until the screen really shows them before it takes the first picture. The menu and the dialog
 * are each handled by a callback registered before the action that opens them, which takes the
 * picture and closes the popup.
 */
#include "MainWindowFixture.h"
#include "OutputSelectDialog.h"
#include "BasicPreview.h"
#include "ScreenshotFolder.h"
#include "SourceControlWidget.h"
#include "SourceOperations.h"
#include "TitleBar.h"
#include "UsersTabWidget.h"
#include "ViewTestSources.h"

#include <enginekit/LiveCoreEngine.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <enginekit/ItemGeometry.h>

namespace
{

class MainWindowScreenshotsTest : public MainWindowFixture
{
protected:
	// A small logo for the image source: a rounded badge with a play mark.
	QString WriteLogo()
	{
		QImage logo(240, 120, QImage::Format_ARGB32);
		// A new QImage has undefined pixels, so the corners outside the badge must be cleared.
		logo.fill(Qt::transparent);
		QPainter painter(&logo);
		painter.setRenderHint(QPainter::Antialiasing);
		// The wait in the test looks for this blue on the screen; a change here must be made there
		// too.
		painter.setBrush(QColor(47, 124, 246));
		painter.setPen(Qt::NoPen);
		painter.drawRoundedRect(logo.rect().adjusted(4, 4, -4, -4), 24, 24);
		painter.setBrush(Qt::white);
		const QPointF play[] = {{40, 36}, {40, 84}, {80, 60}};
		painter.drawPolygon(play, 3);
		painter.setPen(Qt::white);
		QFont font = painter.font();
		font.setPixelSize(34);
		font.setBold(true);
		painter.setFont(font);
		painter.drawText(QRect(92, 0, 140, 120), Qt::AlignVCenter, "LIVE");
		painter.end();
		// The image source's item takes its name from this file name, and the test finds it by
		// that name.
		const QString path = files.filePath("badge.png");
		logo.save(path);
		return path;
	}
	void Place(const char *name, float x, float y)
	{
		OBSSceneItem item = window->FindSceneItem(name);
		ASSERT_TRUE(item) << name;
		vec2 position;
		vec2_set(&position, x, y);
		SetItemTL(item, position);
	}

	// Removed together with the fixture object, so the logo's file stays in place while the test
	// runs.
	QTemporaryDir files;
};

TEST_F(MainWindowScreenshotsTest, TheWindowWithSeveralSourcesAndTheOutputModeDialog)
{
	OpenWindow();
	AddTestCamera();
	window->Sources()->AddImage(WriteLogo());
	OBSDataAutoRelease text = obs_data_create();
	obs_data_set_string(text, "text", "Welcome to the broadcast");
	obs_data_set_bool(text, "outline", true);
	OBSSource caption = window->Sources()->AddToCurrentScene("text_gdiplus", "Caption", text);
	ASSERT_TRUE(caption);
	// The filters the add menu gives a text, so its panel's scrolling and opacity show.
	OBSSourceAutoRelease scroll =
	    LiveCoreEngine::GetEngine()->AddSourceFilter(caption, "scroll_filter", nullptr, false);
	OBSSourceAutoRelease colour =
	    LiveCoreEngine::GetEngine()->AddSourceFilter(caption, "color_filter", nullptr, false);
	Place("badge.png", 24, 24);
	Place("Caption", 300, 40);
	window->UsersTab()->SelectTab(UsersTabWidget::SourcesTab);

	ScreenshotFolder folder;
	ASSERT_TRUE(ScreenshotFolder::ShowPainted(window));
	BasicPreview *preview = window->GetPreview();
	const QRect previewArea(preview->mapTo(window, QPoint(0, 0)), preview->size());
	QImage shot;
	EXPECT_TRUE(QTest::qWaitFor(
	    [&] {
		    // Grabbed anew on each try and kept outside the lambda, so the checks look at the
		    // current screen until they pass or ten seconds are over.
		    shot = QGuiApplication::primaryScreen()->grabWindow(window->winId()).toImage();
		    // A frame drawn for the preview's present size: the canvas's top edge is
		    // where the window now places it.
		    const int top = previewArea.top() + window->PreviewOffsetY();
		    const int x = previewArea.left() + previewArea.width() / 3;
		    // And the badge where it was placed: a point of its blue that the badge did
		    // not cover before, at the canvas's corner.
		    const QPointF badge = QPointF(previewArea.left() + window->PreviewOffsetX(), top) +
					  QPointF(24 + 30, 24 + 100) * window->PreviewScale();
		    // The point is (54, 124) on the canvas. The badge is 120 high, so at the canvas's
		    // corner it would end above it; moved by 24 it covers the point with plain blue, left
		    // of the play mark and the text. The tolerance of 40 leaves room for scaling.
		    const QColor shown = shot.pixelColor(badge.toPoint());
		    return ShowsColourBars(shot, previewArea) && top > 4 &&
			   QColor(shot.pixel(x, top - 3)) == QColor(Qt::black) &&
			   QColor(shot.pixel(x, top + 3)) != QColor(Qt::black) &&
			   qAbs(shown.red() - 47) < 40 && qAbs(shown.green() - 124) < 40 &&
			   qAbs(shown.blue() - 246) < 40;
	    },
	    10000));
	shot = folder.Take(window, "main-window");
	EXPECT_TRUE(ScreenshotFolder::LooksLikeAWindow(shot));
	EXPECT_TRUE(ScreenshotFolder::IsDark(shot, QPoint(40, shot.height() - 200)));

	// The scene panel's add menu, opened under its add button.
	QImage menuShot;
	// Must be registered before the menu is opened below. The picture is checked right after that
	// call, so the callback has to run within it.
	WhenShown<QMenu>([&](QMenu *menu) {
		EXPECT_TRUE(ScreenshotFolder::ShowsOnScreen(menu));
		menuShot = folder.Take(window, "main-window-add-menu", menu->frameGeometry());
		menu->close();
	});
	QWidget *panel = window->SourceControl();
	// The slot takes a screen position, hence the mapping: 4 pixels in from the panel's right
	// edge, 330 down.
	QMetaObject::invokeMethod(window, "OnAddSourcesMenu",
				  Q_ARG(QPoint, panel->mapToGlobal(QPoint(panel->width() - 4, 330))));
	EXPECT_TRUE(ScreenshotFolder::LooksLikeAWindow(menuShot));

	QImage dialogShot;
	WhenShown<OutputSelectDialog>([&](OutputSelectDialog *dialog) {
		EXPECT_TRUE(ScreenshotFolder::ShowsOnScreen(dialog));
		dialogShot = folder.Take(dialog, "output-mode");
		dialog->close();
	});
	// The click opens the dialog, and the callback closes it again with its mode untouched.
	window->GetTitleBar()->findChild<QPushButton *>("selectModeBtn")->click();
	EXPECT_TRUE(ScreenshotFolder::LooksLikeAWindow(dialogShot));
}

} // namespace
