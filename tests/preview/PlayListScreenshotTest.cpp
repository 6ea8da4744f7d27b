#include "ActionItemWidget.h"
#include "BasicTips.h"
#include "EventLoopWait.h"
#include "LocalVideoView.h"
#include "MediaItemWidget.h"
#include "MediaManagerDialog.h"
#include "MediaPlayerWidget.h"
#include "PlayListFixture.h"
#include "ScreenshotFolder.h"

#include <QFile>
#include <QLabel>
#include <QMovie>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <graphics/graphics.h>

namespace
{

// The program picture over the whole display (graphics thread).
void DrawProgram(void *, uint32_t cx, uint32_t cy)
{
	obs_video_info video = {};
	if (!obs_get_video_info(&video))
		return;
	gs_projection_push();
	gs_viewport_push();
	gs_set_viewport(0, 0, int(cx), int(cy));
	gs_ortho(0.0f, float(video.base_width), 0.0f, float(video.base_height), -100.0f, 100.0f);
	obs_render_main_texture();
	gs_viewport_pop();
	gs_projection_pop();
}

class PlayListScreenshotTest : public PlayListFixture
{
};

// The play-list of a lesson: the first file playing, the second gone from the disk; then
// the class-mode view with the player bar over the playing clip, showing its times.
TEST_F(PlayListScreenshotTest, ThreeRowsOnePlayingOneMissingAndThePlayerBar)
{
	const QString intro = Clip("01 Welcome and today's plan.mp4", 12.0);
	const QString gone = Missing("02 Recorded experiment (camera 2).mp4");
	const QString outro = Clip("03 Homework and next lesson.mp4");
	MediaManagerDialog *dialog = window->OpenMediaManager();
	dialog->move(60, 60);
	ScreenshotFolder shots;
	const QImage empty = shots.Take(dialog, "media-playlist-empty");
	EXPECT_TRUE(ScreenshotFolder::LooksLikeAWindow(empty));
	DropFiles(dialog, {intro, gone, outro});
	qobject_cast<ActionItemWidget *>(
	    dialog->Table()->indexWidget(dialog->Table()->model()->index(0, 1)))
	    ->playButton->click();
	Drain();

	ASSERT_TRUE(ScreenshotFolder::ShowPainted(dialog));
	auto *playing = qobject_cast<MediaItemWidget *>(
	    dialog->Table()->indexWidget(dialog->Table()->model()->index(0, 0)));
	ASSERT_TRUE(ProcessEventsUntil(
	    [&] { return playing->playLabel->movie() && playing->playLabel->isVisible(); }, 5000));
	QImage shot = shots.Take(dialog, "media-playlist");
	ASSERT_FALSE(shot.isNull());
	EXPECT_TRUE(ScreenshotFolder::LooksLikeAWindow(shot));
	EXPECT_TRUE(ScreenshotFolder::IsDark(shot, QPoint(shot.width() - 8, shot.height() - 8)));
	dialog->hide();

	// The class-mode view: the program picture (the clip filling the canvas) with the
	// player bar over it.
	obs_video_info video = {};
	ASSERT_TRUE(obs_get_video_info(&video));
	vec2 bounds;
	vec2_set(&bounds, float(video.base_width), float(video.base_height));
	obs_sceneitem_set_bounds_type(window->MediaItem(), OBS_BOUNDS_SCALE_INNER);
	obs_sceneitem_set_bounds(window->MediaItem(), &bounds);
	LocalVideoView *view = window->view;
	QObject::connect(view, &LocalVideoView::DisplayCreated, [](LocalVideoView *created) {
		if (created->GetDisplay())
			obs_display_add_draw_callback(created->GetDisplay(), DrawProgram, nullptr);
	});
	window->resize(854, 480);
	window->move(60, 60);
	ASSERT_TRUE(ScreenshotFolder::ShowPainted(window.get()));
	auto *player = qobject_cast<MediaPlayerWidget *>(view->GetMediaPlayer());
	ASSERT_TRUE(player);
	auto *time = player->findChild<QLabel *>("timeLabel");
	// Some seconds in, so the elapsed time shows beside the total.
	ASSERT_TRUE(ProcessEventsUntil([&] { return !time->text().startsWith("00:00:00/"); }, 8000))
	    << time->text().toStdString();
	EXPECT_TRUE(time->text().endsWith("/00:00:12")) << time->text().toStdString();
	QStackedWidget *stack = view->GetOverlayStack();
	ASSERT_TRUE(stack && stack->isVisible());
	QImage bar;
	// The overlay window comes up over the picture on its own, and the X server may show
	// the window black before it is drawn: take the shot again until the picture and the
	// bar are both in it.
	ASSERT_TRUE(ProcessEventsUntil(
	    [&] {
		    bar = shots.Take(window.get(), "media-player-bar");
		    const QPoint inBar = time->mapTo(player, QPoint(2, time->height() / 2));
		    return !bar.isNull() && ScreenshotFolder::LooksLikeAWindow(bar) &&
			   ScreenshotFolder::IsDark(bar, QPoint(inBar.x(), bar.height() - 10));
	    },
	    8000))
	    << "the shot shows no picture under the bar";
	if (view->GetDisplay())
		obs_display_remove_draw_callback(view->GetDisplay(), DrawProgram, nullptr);
}

// A lesson's list played in order after its second file was deleted from the disk: the end
// of the first file skips the second, which is marked, tells the host so over the list, and
// plays the third.
TEST_F(PlayListScreenshotTest, TheListSkipsAFileDeletedSinceItWasAdded)
{
	const QString intro = Clip("01 Welcome and today's plan.mp4", 12.0);
	const QString gone = clips->filePath("02 Experiment, deleted since.mp4");
	ASSERT_TRUE(QFile::copy(Clip("03 Homework and next lesson.mp4"), gone));
	const QString outro = Clip("03 Homework and next lesson.mp4");
	MediaManagerDialog *dialog = window->OpenMediaManager();
	dialog->move(60, 60);
	DropFiles(dialog, {intro, gone, outro});
	dialog->SetPlayMode(PlayModeOrder);
	QTableView *table = dialog->Table();
	auto cell = [&](int row, int column) {
		return table->indexWidget(table->model()->index(row, column));
	};
	qobject_cast<ActionItemWidget *>(cell(0, 1))->playButton->click();
	Drain();
	ASSERT_TRUE(ScreenshotFolder::ShowPainted(dialog));
	QFile::remove(gone);
	// The first file has ended, as the player bar tells it.
	dialog->PlayNext();
	Drain();
	ASSERT_EQ(PlayingFile(), outro);

	auto *skipped = qobject_cast<MediaItemWidget *>(cell(1, 0));
	auto *playing = qobject_cast<MediaItemWidget *>(cell(2, 0));
	ASSERT_TRUE(skipped && playing);
	ASSERT_TRUE(skipped->playLabel && skipped->playLabel->isVisible());
	auto *skippedAction = qobject_cast<ActionItemWidget *>(cell(1, 1));
	ASSERT_TRUE(skippedAction && !skippedAction->playButton->isEnabled());
	ASSERT_TRUE(ProcessEventsUntil(
	    [&] { return playing->playLabel && playing->playLabel->isVisible(); }, 5000));
	BasicTips *tip = dialog->findChild<BasicTips *>();
	ASSERT_TRUE(tip && tip->isVisible()) << "the host was not told";
	ScreenshotFolder shots;
	QImage shot = shots.Take(dialog, "media-playlist-skipped");
	ASSERT_FALSE(shot.isNull());
	EXPECT_TRUE(ScreenshotFolder::LooksLikeAWindow(shot));
	// The skipped row carries its red note, and the tip stands over the list.
	const QRect note(skipped->playLabel->mapTo(dialog, QPoint(0, 0)), skipped->playLabel->size());
	int red = 0;
	for (int y = note.top(); y <= note.bottom(); ++y)
		for (int x = note.left(); x <= note.right(); ++x) {
			const QColor c = shot.pixelColor(x, y);
			red += c.red() > 150 && c.green() < 110 && c.blue() < 110;
		}
	EXPECT_GT(red, 20) << "no red note on the skipped row";
	// It can no longer be played: no play button shows on it.
	const QRect button(skippedAction->playButton->mapTo(dialog, QPoint(0, 0)),
			   skippedAction->playButton->size());
	int bright = 0;
	for (int y = button.top(); y <= button.bottom(); ++y)
		for (int x = button.left(); x <= button.right(); ++x)
			bright += shot.pixelColor(x, y).lightness() > 180;
	EXPECT_EQ(bright, 0) << "the skipped row still shows its play button";
	// The tip is a window of its own over the dialog.
	const QPoint inTip = tip->mapToGlobal(tip->rect().center()) - dialog->mapToGlobal(QPoint());
	EXPECT_NE(shot.pixelColor(inTip), shot.pixelColor(QPoint(shot.width() - 8, shot.height() - 8)))
	    << "the tip does not show";
}

} // namespace
