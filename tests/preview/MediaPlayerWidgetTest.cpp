#include "ActionItemWidget.h"
#include "EventLoopWait.h"
#include "LocalVideoView.h"
#include "MediaManagerDialog.h"
#include "MediaPlayerWidget.h"
#include "MediaSourceCalls.h"
#include "PlayListFixture.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace
{

class MediaPlayerWidgetTest : public PlayListFixture
{
protected:
	MediaPlayerWidget *Player() const
	{
		// Asked of the view each time, because the player goes away with its item and a kept
		// pointer could outlive it. Null when no player is there.
		return qobject_cast<MediaPlayerWidget *>(window->view->GetMediaPlayer());
	}
	template <typename T> T *Child(const char *name) const
	{
		T *child = Player() ? Player()->findChild<T *>(name) : nullptr;
		// A missing child only records a failure and null is returned, so a test that could go on
		// with null has to assert for itself.
		EXPECT_TRUE(child) << name;
		return child;
	}
	void ShowWindow()
	{
		window->show();
		// An ASSERT in a helper leaves only the helper; the calling test still runs on.
		ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
		Drain();
	}
};

TEST_F(MediaPlayerWidgetTest, OnePlayerPerViewAndHidingGivesTheOverlaysBack)
{
	ShowWindow();
	QStackedWidget *stack = window->view->GetOverlayStack();
	ASSERT_TRUE(stack);
	// Counted before there is a player: the overlays' page is the last one, and the player adds
	// one page.
	const int pages = stack->count();
	window->view->HideMediaPlayer(nullptr);
	EXPECT_EQ(stack->currentIndex(), pages - 1) << "without a player only the page changes";

	OBSSceneItem item = AddMedia(Clip("a.mp4"), false);
	ASSERT_TRUE(Player());
	QWidget *player = Player();
	// Showing the same item again must keep the widget: same pointer, still one page more than
	// before.
	window->view->ShowMediaPlayer(item);
	EXPECT_EQ(Player(), player);
	EXPECT_EQ(stack->count(), pages + 1);
	EXPECT_EQ(stack->currentIndex(), 0);
	// StackOne shows the current page alone, so the overlays are away while the player is up;
	// StackAll, expected after the removal, shows the pages together again.
	EXPECT_EQ(static_cast<QStackedLayout *>(stack->layout())->stackingMode(),
		  QStackedLayout::StackOne);

	// The removal comes back as an engine event, on which the window tells the view to hide the
	// player.
	obs_sceneitem_remove(item);
	Drain();
	EXPECT_FALSE(Player());
	EXPECT_EQ(stack->count(), pages);
	EXPECT_EQ(stack->currentIndex(), pages - 1);
	EXPECT_EQ(static_cast<QStackedLayout *>(stack->layout())->stackingMode(),
		  QStackedLayout::StackAll);
}

TEST_F(MediaPlayerWidgetTest, TheTimeHidesBelow401PixelsAndTheBarBelow298By168)
{
	OBSSceneItem item = AddMedia(Clip("a.mp4"), false);
	// A child, as in the view's stack: a top-level window would keep its layout's minimum
	// width and take its size from the X server some events later.
	QWidget view;
	view.resize(700, 400);
	MediaPlayerWidget bar(&view, item);
	auto *time = bar.findChild<QLabel *>("timeLabel");
	auto *frame = bar.findChild<QFrame *>("controlFrame");
	auto *start = bar.findChild<QPushButton *>("startPlayBtn");
	// The sizes stand on both sides of each limit: 401 wide shows the time and 400 does not;
	// 298x168 keeps the bar, while 297 wide or 167 high loses it.
	struct Case {
		QSize size;
		bool timeShown;
		bool barShown;
	} cases[] = {
	    {{640, 360}, true, true},  {{401, 168}, true, true},   {{400, 360}, false, true},
	    {{298, 168}, false, true}, {{297, 360}, false, false}, {{640, 167}, true, false},
	};
	// Shows the bar too, as it is already a child; isVisible() is true only while the parents are
	// shown as well.
	view.show();
	for (const Case &c : cases) {
		bar.resize(c.size);
		QCoreApplication::processEvents();
		// If a layout minimum kept the bar larger, the checks below would speak about another
		// size.
		ASSERT_EQ(bar.size(), c.size);
		// isHidden() reads the label's own flag, so 640x167 can expect the time as shown although
		// the bar is not visible.
		EXPECT_EQ(!time->isHidden(), c.timeShown)
		    << c.size.width() << "x" << c.size.height();
		EXPECT_EQ(frame->isVisible(), c.barShown)
		    << c.size.width() << "x" << c.size.height();
		EXPECT_TRUE(start->isVisible());
	}
}

TEST_F(MediaPlayerWidgetTest, PlayingSeekingListeningAndClosing)
{
	ShowWindow();
	OBSSceneItem item = AddMedia(Clip("three.mp4", 3.0), false);
	obs_source_t *media = obs_sceneitem_get_source(item);
	ASSERT_TRUE(Player());
	auto *time = Child<QLabel>("timeLabel");
	auto *slider = Child<QSlider>("mediaSlider");
	auto *start = Child<QPushButton>("startPlayBtn");
	auto *play = Child<QToolButton>("playMediaBtn");
	EXPECT_EQ(time->text(), "00:00:00/00:00:03");
	// The slider counts milliseconds; the tolerance allows for a clip that is not exactly three
	// seconds long.
	EXPECT_NEAR(slider->maximum(), 3000, 120);

	// A click on the groove jumps there and seeks.
	QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier,
			  QPoint(slider->width() * 3 / 4, slider->height() / 2));
	// Three quarters of 3000 is about 2250; 1800 leaves room for the handle's width and the clip's
	// real length.
	EXPECT_GT(slider->value(), 1800);
	ASSERT_TRUE(ProcessEventsUntil(
	    [&] { return MediaProgress(obs_source_get_proc_handler(media)) >= 1800; }, 3000));

	QTest::mouseClick(start, Qt::LeftButton);
	// The window hears of the click at once, whereas the buttons are given time to follow the
	// source.
	EXPECT_EQ(window->mediaPlayStatus, std::vector<bool>{true});
	ASSERT_TRUE(
	    ProcessEventsUntil([&] { return play->isChecked() && start->isHidden(); }, 3000));
	QTest::mouseClick(play, Qt::LeftButton);
	EXPECT_EQ(window->mediaPlayStatus, (std::vector<bool>{true, false}));
	ASSERT_TRUE(ProcessEventsUntil([&] { return !start->isHidden(); }, 3000));
	EXPECT_FALSE(play->isChecked());

	auto *mute = Child<QCheckBox>("muteAudioBtn");
	EXPECT_EQ(mute->isChecked(),
		  obs_source_get_monitoring_type(media) != OBS_MONITORING_TYPE_MONITOR_AND_OUTPUT);
	// A known start, so that the first click checks the box and the second unchecks it.
	mute->setChecked(false);
	mute->click();
	EXPECT_EQ(obs_source_get_monitoring_type(media), OBS_MONITORING_TYPE_NONE);
	mute->click();
	EXPECT_EQ(obs_source_get_monitoring_type(media), OBS_MONITORING_TYPE_MONITOR_AND_OUTPUT);

	QTest::mouseClick(Child<QToolButton>("closeMediaBtn"), Qt::LeftButton);
	Drain();
	EXPECT_FALSE(window->MediaItem());
	EXPECT_FALSE(Player());
	EXPECT_EQ(window->mediaPlayStatus.back(), false);
}

TEST_F(MediaPlayerWidgetTest, TheModeButtonCyclesThroughThePlayListsModesAndSetsLooping)
{
	// The dialog keeps the play mode: without one the window reports mode 0 and ignores a new
	// mode.
	MediaManagerDialog *dialog = window->OpenMediaManager();
	dialog->hide();
	dialog->SetPlayMode(0);
	OBSSceneItem item = AddMedia(Clip("a.mp4"), false);
	obs_source_t *media = obs_sceneitem_get_source(item);
	auto *mode = Child<QToolButton>("playModeBtn");
	ASSERT_TRUE(mode);
	EXPECT_EQ(mode->property("mode").toInt(), 0);
	struct Step {
		int mode;
		const char *tip;
		int loop; // -1: not set
	} steps[] = {{1, "Repeat this file", 1},
		     {2, "Play the list in order", 0},
		     {3, "Loop the list", -1},
		     {0, "Play once", -1}};
	for (const Step &step : steps) {
		OBSDataAutoRelease settings = obs_source_get_settings(media);
		// These are the source's live settings, not a copy. With the key erased before each click,
		// a "loop" found afterwards was written by that click, which tells a written false (mode
		// 2) from an untouched key (modes 3 and 0).
		obs_data_erase(settings, "loop");
		mode->click();
		EXPECT_EQ(mode->property("mode").toInt(), step.mode);
		EXPECT_EQ(mode->toolTip(), step.tip);
		EXPECT_EQ(dialog->GetPlayMode(), step.mode);
		if (step.loop < 0)
			EXPECT_FALSE(obs_data_has_user_value(settings, "loop")) << step.mode;
		else
			EXPECT_EQ(obs_data_get_bool(settings, "loop"), step.loop == 1) << step.mode;
	}
}

TEST_F(MediaPlayerWidgetTest, AFileThatIsStillOpeningIsNotTakenAsEnded)
{
	OBSSceneItem item = AddMedia(Clip("a.mp4"), true);
	ASSERT_TRUE(Player());
	// The first tick may come before the file has a first frame.
	Player()->PlayMediaProgress();
	// The tick is called by hand right after the item was added; a file with no position yet must
	// neither be handed over nor lose its play flag.
	EXPECT_EQ(window->nextMediaCalls, 0);
	OBSDataAutoRelease settings = obs_source_get_settings(obs_sceneitem_get_source(item));
	EXPECT_TRUE(obs_data_get_bool(settings, "isPlay"));
}

TEST_F(MediaPlayerWidgetTest, TheEndOfAThreeSecondClipPlaysTheNextPlayableRow)
{
	ShowWindow();
	MediaManagerDialog *dialog = window->OpenMediaManager();
	const QString three = Clip("three.mp4", 3.0), next = Clip("next.mp4", 2.0);
	// The middle row's file does not exist, so the next playable row is index 2.
	DropFiles(dialog, {three, Missing("gone.mp4"), next});
	dialog->SetPlayMode(2);
	auto *first = qobject_cast<ActionItemWidget *>(
	    dialog->Table()->indexWidget(dialog->Table()->model()->index(0, 1)));
	first->playButton->click();
	dialog->hide();
	Drain();
	ASSERT_TRUE(Player());
	// The duration shows once the file has opened.
	EXPECT_TRUE(ProcessEventsUntil(
	    [&] { return Child<QLabel>("timeLabel")->text().right(8) == "00:00:03"; }, 3000))
	    << Child<QLabel>("timeLabel")->text().toStdString();

	ASSERT_TRUE(ProcessEventsUntil([&] { return PlayingFile() == next; }, 12000))
	    << "the next row did not play after the end: " << window->nextMediaCalls
	    << " hand-overs, " << window->playCalls.size() << " plays, player "
	    << (Player() ? "shown" : "gone");
	// Passing over the missing file belongs to the same hand-over and does not count as a second
	// end.
	EXPECT_EQ(window->nextMediaCalls, 1);
	auto *last = qobject_cast<ActionItemWidget *>(
	    dialog->Table()->indexWidget(dialog->Table()->model()->index(2, 1)));
	EXPECT_TRUE(last->playButton->isChecked());
	ASSERT_TRUE(ProcessEventsUntil([&] { return Player() != nullptr; }, 3000));
	EXPECT_EQ(Player()->GetItem(), window->MediaItem());
}

TEST_F(MediaPlayerWidgetTest, TheEndOfTheListIsHandedOverOnce)
{
	MediaManagerDialog *dialog = window->OpenMediaManager();
	DropFiles(dialog, {Clip("a.mp4")});
	dialog->SetPlayMode(2);
	qobject_cast<ActionItemWidget *>(
	    dialog->Table()->indexWidget(dialog->Table()->model()->index(0, 1)))
	    ->playButton->click();
	dialog->hide();
	Drain();
	ASSERT_TRUE(Player());
	auto *start = Child<QPushButton>("startPlayBtn");
	// Waits for more than zero, not for exactly one, so that a repeated hand-over still reaches
	// the count below.
	ASSERT_TRUE(ProcessEventsUntil([&] { return window->nextMediaCalls > 0; }, 8000));
	// The source's stop after the end comes in; the bar shows the file stopped.
	ASSERT_TRUE(ProcessEventsUntil([&] { return !start->isHidden(); }, 3000));
	Drain();
	EXPECT_EQ(window->nextMediaCalls, 1);
	// The one call is the click on the row's own play button.
	EXPECT_EQ(window->playCalls.size(), 1u) << "nothing after the last row";
}

} // namespace
