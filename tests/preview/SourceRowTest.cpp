/*
 * Exercises the row widgets of the source and scene lists against a running engine, in both
 * directions: a change made through libobs has to show in the row, and a click on a row's button
 * has to change the item. The tests start the engine, add sources or scenes, and call Drain so
 * that the rows exist before they are looked up. An assertion placed before the next Drain demands
 * an immediate effect; one placed after it also accepts work that was queued. Titles, deletion,
 * scene renaming and the fitting of new items are covered the same way.
 */
#include "ScenePanelFixture.h"
#include "SourceControlWidget.h"
#include "SourceItemWidget.h"
#include "SourceListWidget.h"
#include "SourceRows.h"

#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include "OBSApp.h"
#include "enginekit/ItemGeometry.h"
#include "enginekit/LiveCoreEngine.h"

#include <thread>

namespace
{

// The helpers reach a row's parts by their Qt object names, so renaming a button or the stack in
// the row widget makes these lookups return null.
class SourceRowTest : public ScenePanelFixture
{
protected:
	QPushButton *Button(SourceItemWidget *row, const char *name) const
	{
		return row->findChild<QPushButton *>(name);
	}
	// Looks the row up by its item and not by a fixed position, because a newly added item takes
	// the top row and pushes the others down.
	SourceItemWidget *RowOf(obs_sceneitem_t *item) const
	{
		return RowWidget(SourceList(), SourceList()->row(FindItemRow(SourceList(), item)));
	}
	// A failed ASSERT_TRUE leaves only this helper: the failure is recorded, but the calling test
	// runs on. The visibility check means a button inside the strip can be clicked only after the
	// menu has opened it.
	void Click(SourceItemWidget *row, const char *name) const
	{
		QPushButton *button = Button(row, name);
		ASSERT_TRUE(button) << name;
		ASSERT_TRUE(button->isVisible()) << name;
		QTest::mouseClick(button, Qt::LeftButton);
	}
	// The stack of the row's strip: page 0 holds the actions, page 1 the confirmation of a delete.
	QStackedWidget *Strip(SourceItemWidget *row) const
	{
		return row->findChild<QStackedWidget *>("actionStack");
	}
};

TEST_F(SourceRowTest, HidingOrLockingAnItemElsewhereUpdatesItsRow)
{
	StartEngine();
	obs_sceneitem_t *item = AddSolid(CurrentScene(), "Solid");
	Drain();
	SourceItemWidget *row = RowOf(item);
	QPushButton *visible = Button(row, "visibleButton");
	QPushButton *lock = Button(row, "lockButton");
	EXPECT_TRUE(visible->isChecked());
	EXPECT_EQ(visible->toolTip(), QTStr("Basic.SourceItemWidget.Hide"));
	EXPECT_FALSE(lock->isChecked());
	EXPECT_EQ(lock->toolTip(), QTStr("Basic.SourceItemWidget.Lock"));

	// As the preview does it, on the GUI thread.
	obs_sceneitem_set_visible(item, false);
	obs_sceneitem_set_locked(item, true);
	// There is no Drain before these checks: for a change made on the GUI thread the row must
	// already be up to date when the setter returns.
	EXPECT_FALSE(visible->isChecked());
	EXPECT_EQ(visible->toolTip(), QTStr("Basic.SourceItemWidget.Show"));
	EXPECT_TRUE(lock->isChecked());
	EXPECT_EQ(lock->toolTip(), QTStr("Basic.SourceItemWidget.Unlock"));

	// And from another thread: the row follows once the queued calls run.
	std::thread([item] {
		obs_sceneitem_set_visible(item, true);
		obs_sceneitem_set_locked(item, false);
	}).join();
	Drain();
	EXPECT_TRUE(visible->isChecked());
	EXPECT_FALSE(lock->isChecked());
	EXPECT_EQ(lock->toolTip(), QTStr("Basic.SourceItemWidget.Lock"));
}

TEST_F(SourceRowTest, TheRowsButtonsChangeTheItem)
{
	StartEngine();
	obs_sceneitem_t *item = AddSolid(CurrentScene(), "Solid");
	Drain();
	SourceItemWidget *row = RowOf(item);
	Click(row, "visibleButton");
	EXPECT_FALSE(obs_sceneitem_visible(item));
	EXPECT_EQ(Button(row, "visibleButton")->toolTip(), QTStr("Basic.SourceItemWidget.Show"));
	Click(row, "lockButton");
	EXPECT_TRUE(obs_sceneitem_locked(item));
	EXPECT_EQ(Button(row, "lockButton")->toolTip(), QTStr("Basic.SourceItemWidget.Unlock"));

	obs_video_info ovi = {};
	obs_get_video_info(&ovi);
	// The stretch, reset and center buttons sit in the strip, which has to be open before Click
	// accepts them.
	Click(row, "menuButton");
	Click(row, "stretchButton");
	EXPECT_EQ(obs_sceneitem_get_bounds_type(item), OBS_BOUNDS_STRETCH);
	vec2 size = GetItemSize(item);
	EXPECT_FLOAT_EQ(size.x, float(ovi.base_width));
	// Resetting has to undo the stretch: the width returns from the whole canvas to the solid's
	// own 64.
	Click(row, "resetButton");
	size = GetItemSize(item);
	EXPECT_FLOAT_EQ(size.x, 64.0f);
	Click(row, "centerButton");
	vec2 topLeft = GetItemTL(item);
	// A centred item leaves equal margins: on a canvas 1920 wide the left edge would be at (1920 -
	// 64) / 2 = 928.
	EXPECT_FLOAT_EQ(topLeft.x, (float(ovi.base_width) - 64.0f) / 2);
}

TEST_F(SourceRowTest, TheMenuOpensTheStripAndSelectsTheRowLosingTheSelectionFoldsIt)
{
	StartEngine();
	obs_sceneitem_t *lower = nullptr, *upper = nullptr;
	AddLowerAndUpper(lower, upper);
	SourceItemWidget *row = RowOf(lower);
	// Measured before the strip opens, so that the same value can prove both the growth and the
	// exact return to the folded height.
	const int closedHeight = SourceList()->visualItemRect(SourceList()->item(1)).height();
	Click(row, "menuButton");
	Drain();
	EXPECT_TRUE(Strip(row)->isVisible());
	EXPECT_EQ(SourceList()->currentRow(), 1);
	EXPECT_TRUE(obs_sceneitem_selected(lower));
	EXPECT_FALSE(obs_sceneitem_selected(upper));
	EXPECT_GT(SourceList()->visualItemRect(SourceList()->item(1)).height(), closedHeight);

	Click(row, "deleteButton");
	EXPECT_EQ(Strip(row)->currentIndex(), 1);
	Click(row, "cancelButton");
	EXPECT_EQ(Strip(row)->currentIndex(), 0);
	// Leaves the confirmation page showing on purpose: losing the selection must then both hide
	// the strip and put it back on page 0.
	Click(row, "deleteButton");

	SourceList()->setCurrentRow(0);
	Drain();
	EXPECT_FALSE(Strip(row)->isVisible());
	EXPECT_EQ(Strip(row)->currentIndex(), 0);
	EXPECT_EQ(SourceList()->visualItemRect(SourceList()->item(1)).height(), closedHeight);
}

TEST_F(SourceRowTest, TheSelectedRowsTitleIsDrawnInTheSelectionBlue)
{
	StartEngine();
	obs_sceneitem_t *lower = nullptr, *upper = nullptr;
	AddLowerAndUpper(lower, upper);
	// Pixels of the title's text in the theme's selection blue.
	auto bluePixels = [&](obs_sceneitem_t *item) {
		// The image is grabbed anew at each call and covers the title field alone, so blue
		// elsewhere in the row is not counted.
		const QImage title =
		    RowOf(item)->findChild<QLineEdit *>("nameEdit")->grab().toImage();
		int blue = 0;
		for (int y = 0; y < title.height(); ++y) {
			for (int x = 0; x < title.width(); ++x) {
				const QColor c = title.pixelColor(x, y);
				// Both conditions are needed: white has a blue of 255 but fails on its red of 255,
				// and black fails on its blue of 0.
				blue += c.blue() > 200 && c.red() < 150 ? 1 : 0;
			}
		}
		return blue;
	};
	auto painted = [&] {
		SourceList()->viewport()->repaint();
		Drain();
	};
	// No row has been selected by the test yet; the upper item, added last, is expected to be the
	// selected one already.
	painted();
	EXPECT_GT(bluePixels(upper), 0);
	EXPECT_EQ(bluePixels(lower), 0);

	SourceList()->setCurrentRow(1);
	painted();
	EXPECT_EQ(bluePixels(upper), 0);
	EXPECT_GT(bluePixels(lower), 0);
}

TEST_F(SourceRowTest, ARowDeletedFromItsOwnConfirmButtonGoesCleanly)
{
	StartEngine();
	OBSScene scene = CurrentScene();
	AddSolid(scene, "Kept");
	obs_sceneitem_t *media = AddSource(scene, "ffmpeg_source", "Clip");
	Drain();
	SourceItemWidget *row = RowOf(media);
	// QPointer turns null when the widget is destroyed, which lets the test tell a row that is
	// merely detached from one that is gone.
	QPointer<SourceItemWidget> watched(row);
	// The window hears that playback stopped while the item is still in its scene.
	bool itemPresent = false;
	window->onMediaPlayStatus = [&](bool) {
		itemPresent = obs_scene_find_source(scene, "Clip") != nullptr;
	};
	Click(row, "menuButton");
	Click(row, "deleteButton");
	Click(row, "confirmButton");
	// Comparing the whole vector also checks the count: a second report, even with the same value,
	// would fail here.
	EXPECT_EQ(window->mediaStatus, (std::vector<bool>{false}));
	EXPECT_TRUE(itemPresent);
	EXPECT_EQ(obs_scene_find_source(scene, "Clip"), nullptr);
	EXPECT_EQ(RowNames(), (std::vector<std::string>{"Kept"}));
	// The widget let go of its item at once and goes with the event loop's next turn.
	EXPECT_TRUE(watched);
	// The item is already cleared while the widget still exists, because the widget's own button
	// is what started the deletion and its click has only just been handled.
	EXPECT_EQ(watched->Item(), nullptr);
	Drain();
	EXPECT_FALSE(watched);
}

TEST_F(SourceRowTest, TitlesFollowTheSourceKind)
{
	StartEngine();
	OBSScene scene = CurrentScene();
	OBSDataAutoRelease media = obs_data_create();
	obs_data_set_string(media, "local_file", "/home/host/videos/lesson one.mp4");
	obs_sceneitem_t *clip = AddSource(scene, "ffmpeg_source", "Media Source", media);
	OBSDataAutoRelease windowSettings = obs_data_create();
	obs_data_set_string(windowSettings, "window", "0");
	// This source's name has three parts separated by colons, and the row is expected to show just
	// the last, "notes".
	obs_sceneitem_t *capture =
	    AddSource(scene, "window_capture", "xterm:Terminal:notes", windowSettings);
	obs_sceneitem_t *plain = AddSolid(scene, "A rather long name for a solid colour square");
	Drain();
	auto title = [&](obs_sceneitem_t *item) {
		return RowOf(item)->findChild<QLineEdit *>("nameEdit");
	};
	// The title comes from the file name in the settings, without its folders, and not from the
	// source name "Media Source".
	EXPECT_EQ(title(clip)->text(), "lesson one.mp4");
	EXPECT_EQ(title(capture)->text(), "notes");
	EXPECT_FALSE(title(plain)->isEnabled());
	// 0x2026 is the ellipsis character: the name is too long for the field and gets cut, while the
	// tooltip keeps it whole.
	EXPECT_TRUE(title(plain)->text().endsWith(QChar(0x2026)))
	    << title(plain)->text().toStdString();
	EXPECT_EQ(title(plain)->toolTip(), "A rather long name for a solid colour square");

	// A double click on an item row changes nothing.
	QTest::mouseDClick(RowOf(plain), Qt::LeftButton);
	EXPECT_FALSE(title(plain)->isEnabled());
}

TEST_F(SourceRowTest, ASceneRowIsRenamedByADoubleClickAndKeepsItsName)
{
	StartEngine();
	engine->AddScene("Second");
	Drain();
	SourceItemWidget *first = RowWidget(SceneList(), 0);
	SourceItemWidget *second = RowWidget(SceneList(), 1);
	// The first scene's row offers no delete button, the second's does.
	EXPECT_FALSE(first->findChild<QPushButton *>("delSceneBtn")->isVisible());
	EXPECT_TRUE(second->findChild<QPushButton *>("delSceneBtn")->isVisible());

	auto *edit = second->findChild<QLineEdit *>("nameEdit");
	QTest::mouseDClick(second, Qt::LeftButton, {}, QPoint(second->width() / 2, 10));
	ASSERT_TRUE(edit->isEnabled());
	// Selecting everything makes the typed text replace the old title instead of being added to
	// it.
	edit->selectAll();
	QTest::keyClicks(edit, "Maths, second lesson");
	QTest::keyClick(edit, Qt::Key_Return);
	EXPECT_FALSE(edit->isEnabled());
	// The lookup still uses "Second": renaming a row stores a title in the source's settings and
	// leaves the source name as it was.
	OBSSourceAutoRelease scene = obs_get_source_by_name("Second");
	ASSERT_TRUE(scene);
	OBSDataAutoRelease settings = obs_source_get_settings(scene);
	EXPECT_STREQ(obs_data_get_string(settings, "title"), "Maths, second lesson");

	// A row built anew shows the title, whole or elided, once it is shown; editing starts
	// from the whole title.
	SourceItemWidget rebuilt{OBSSource(scene.Get()), SceneList()};
	auto *rebuiltEdit = rebuilt.findChild<QLineEdit *>("nameEdit");
	EXPECT_EQ(rebuiltEdit->toolTip(), "Maths, second lesson");
	rebuilt.show();
	const QString shown = rebuiltEdit->text();
	// Accepts a cut title such as "Maths, se" plus an ellipsis: chopping the last character must
	// leave a beginning of the full title. The size check rejects a lone ellipsis, whose empty
	// remainder would match anything.
	EXPECT_TRUE(shown == "Maths, second lesson" ||
		    (shown.endsWith(QChar(0x2026)) && shown.size() > 1 &&
		     QString("Maths, second lesson").startsWith(shown.chopped(1))))
	    << shown.toStdString();
	QTest::mouseDClick(&rebuilt, Qt::LeftButton);
	EXPECT_EQ(rebuiltEdit->text(), "Maths, second lesson");
}

TEST_F(SourceRowTest, ASceneRowsDeleteButtonSwitchesToTheSceneBeforeTheConfirmation)
{
	StartEngine();
	engine->AddScene("Second");
	// Starts from the first scene, so that the later current row of 1 can only come from the
	// delete button.
	SceneList()->setCurrentRow(0);
	Drain();
	SourceItemWidget *second = RowWidget(SceneList(), 1);
	Click(second, "delSceneBtn");
	Drain();
	EXPECT_EQ(SceneList()->currentRow(), 1);
	OBSSourceAutoRelease channel = obs_get_output_source(ChannelScene);
	EXPECT_STREQ(obs_source_get_name(channel), "Second");
	// Cancelling keeps both scenes; the next round confirms instead.
	Click(second, "cancelButton");
	EXPECT_EQ(panel->SceneCount(), 2);

	Click(second, "delSceneBtn");
	Click(second, "confirmButton");
	Drain();
	EXPECT_EQ(SceneRowNames(), (std::vector<std::string>{"Scene 1"}));
	// The scene just deleted was the live one, so the engine and the panel must have agreed on a
	// new current scene.
	EXPECT_EQ(CurrentScene(), panel->GetCurrentScene());
}

// Fitting when a row is first built, by live-scene kind and source kind.
TEST_F(SourceRowTest, NewItemsAreFittedOnceByKind)
{
	StartEngine();
	OBSScene scene = CurrentScene();
	obs_video_info ovi = {};
	obs_get_video_info(&ovi);
	QTemporaryDir pictures;
	// Writes a real picture file for the image source to load. The files lie in the temporary
	// folder, which is removed when pictures goes out of scope at the end of the test.
	auto picture = [&](const char *name, int width, int height) {
		QString path = pictures.filePath(name);
		QImage image(width, height, QImage::Format_RGB32);
		image.fill(Qt::darkCyan);
		image.save(path);
		OBSDataAutoRelease settings = obs_data_create();
		obs_data_set_string(settings, "file", path.toUtf8().constData());
		return AddSource(scene, "image_source", name, settings);
	};
	obs_sceneitem_t *small = picture("small.png", 64, 48);
	// 16 pixels more than the output in each direction, so this picture is too big and gets inner
	// scaling, while the 64 x 48 one keeps its own size.
	obs_sceneitem_t *large =
	    picture("large.png", int(ovi.output_width) + 16, int(ovi.output_height) + 16);
	obs_sceneitem_t *screen = AddSource(scene, "monitor_capture", "Screen");
	obs_sceneitem_t *solid = AddSolid(scene, "Solid");
	Drain();
	EXPECT_EQ(obs_sceneitem_get_bounds_type(small), OBS_BOUNDS_NONE);
	EXPECT_EQ(obs_sceneitem_get_bounds_type(large), OBS_BOUNDS_SCALE_INNER);
	EXPECT_EQ(obs_sceneitem_get_bounds_type(screen), OBS_BOUNDS_SCALE_INNER);
	EXPECT_EQ(obs_sceneitem_get_bounds_type(solid), OBS_BOUNDS_NONE);

	// A second row for the same screen (after a scene switch) leaves its size alone.
	ResetItemSize(screen);
	OBSScene other = engine->AddScene("Other");
	// Going back to the first scene makes its rows anew. As the reset cleared the bounds, finding
	// none afterwards shows that the screen was not fitted a second time.
	engine->SetCurrentScene(obs_scene_get_source(scene), false);
	Drain();
	EXPECT_EQ(obs_sceneitem_get_bounds_type(screen), OBS_BOUNDS_NONE);

	// Live scene 2 fits a camera each time its row is built.
	SetLiveScene(2);
	obs_sceneitem_t *camera = AddSource(scene, "dshow_input", "Camera");
	Drain();
	EXPECT_EQ(obs_sceneitem_get_bounds_type(camera), OBS_BOUNDS_SCALE_INNER);
	// The same reset and scene switch as for the screen, with the opposite result: inner scaling
	// has to come back, which only a fresh fit can do.
	ResetItemSize(camera);
	engine->SetCurrentScene(obs_scene_get_source(other), false);
	engine->SetCurrentScene(obs_scene_get_source(scene), false);
	Drain();
	EXPECT_EQ(obs_sceneitem_get_bounds_type(camera), OBS_BOUNDS_SCALE_INNER);
}

} // namespace
