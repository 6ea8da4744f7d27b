/*
 * Tests the media properties panel on a real ffmpeg_source that plays a two-second clip, encoded
 * once for the whole suite. A test adds an item, opens the panel on it, works the controls found
 * by name, and checks the source's settings and position and what the window has recorded.
 * Playing, seeking and stopping happen in the source, so their results are polled while events
 * run. Much of the care goes into telling a real end of the file, handed to the play-list once,
 * from a stop or a looping file.
 */
#include "EventLoopWait.h"
#include "MediaProperties.h"
#include "MediaTestFiles.h"
#include "PropertyPanelFixture.h"
#include "SourceTestSupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

namespace
{

long long Progress(obs_source_t *media)
{
	// Asks the source itself, so a slider or label that merely shows a position cannot pass for a
	// seek.
	return ProcInt(media, "get_progress", "progress");
}

class MediaPropertiesTest : public PropertyPanelFixture
{
protected:
	// Runs once before the first test of the suite, which is why the folder, the path and the
	// result are static.
	static void SetUpTestSuite()
	{
		folder = new QTemporaryDir();
		clip = folder->filePath("lesson clip.mp4").toStdString();
		std::string error;
		// A failed encoding is only printed here; the tests that need the clip assert "made", and
		// those without a file can still run.
		made = MakeClip(
		    clip, "testsrc=size=320x180:rate=25:duration=2", "sine=f=440:duration=2",
		    {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"}, error);
		if (!made)
			fprintf(stderr, "%s\n", error.c_str());
	}
	// Deleting the QTemporaryDir also removes the folder and the clip from the disk.
	static void TearDownTestSuite() { delete folder; }

	OBSSceneItem AddMedia(const std::string &file, bool play = false)
	{
		OBSDataAutoRelease settings = obs_data_create();
		obs_data_set_string(settings, "local_file", file.c_str());
		obs_data_set_bool(settings, "isPlay", play);
		return AddItem("ffmpeg_source", "Media", settings);
	}

	static QTemporaryDir *folder;
	static std::string clip;
	static bool made;
};

QTemporaryDir *MediaPropertiesTest::folder = nullptr;
std::string MediaPropertiesTest::clip;
bool MediaPropertiesTest::made = false;

TEST(MediaTime, HoursMinutesAndSecondsOfTwoDigitsAtLeast)
{
	EXPECT_EQ(FormatMediaTime(0), "00:00:00");
	// 3725 seconds are 1 hour (3600), 2 minutes (120) and 5 seconds.
	EXPECT_EQ(FormatMediaTime(3725000), "01:02:05");
	// Part seconds are cut off, not rounded: 59.999 seconds stay 59.
	EXPECT_EQ(FormatMediaTime(59999), "00:00:59");
	// 360000 seconds are 100 hours; the hours grow a third digit and do not wrap into days.
	EXPECT_EQ(FormatMediaTime(360000000), "100:00:00");
}

TEST_F(MediaPropertiesTest, AnItemWithoutAFileShowsOnlyTheAddButton)
{
	MediaProperties *panel = OpenPanel<MediaProperties>(AddMedia(""));
	auto *select = Child<QWidget>(panel, "selectMediaBtn");
	EXPECT_TRUE(select->isVisible());
	// Read as a property because the button is looked up as a plain QWidget, which has no text().
	EXPECT_EQ(select->property("text").toString(), "Add media");
	for (const char *name : {"mediaNameLabel", "mediaSlider", "playMediaBtn", "stopMediaBtn",
				 "mediaTimeLabel", "muteAudioBtn", "playModeBtn"})
		EXPECT_FALSE(Child<QWidget>(panel, name)->isVisible()) << name;
	QTest::mouseClick(select, Qt::LeftButton);
	Drain();
	EXPECT_EQ(window->mediaManagerOpens, 1);
}

TEST_F(MediaPropertiesTest, PlaySeekAndTheEndOfTheFileHandedToThePlayList)
{
	ASSERT_TRUE(made);
	OBSSceneItem item = AddMedia(clip);
	obs_source_t *media = obs_sceneitem_get_source(item);
	MediaProperties *panel = OpenPanel<MediaProperties>(item);
	EXPECT_EQ(Child<QLabel>(panel, "mediaNameLabel")->text(), "lesson clip.mp4");
	auto *slider = Child<QSlider>(panel, "mediaSlider");
	auto *time = Child<QLabel>(panel, "mediaTimeLabel");
	EXPECT_NEAR(slider->maximum(), 2000, 120);
	EXPECT_EQ(time->text(), "00:00:00 / 00:00:02");

	// A progress update only shows the position; moving the slider seeks.
	panel->SetProgress(1500);
	// 1500 ms is shown as one whole second.
	EXPECT_EQ(time->text(), "00:00:01 / 00:00:02");
	// The source has not moved, so SetProgress must keep its own change of the slider from being
	// taken for a seek.
	EXPECT_LT(Progress(media), 500);
	slider->setValue(1000);
	// 900 rather than 1000 lets the seek land a little before the place asked for.
	ASSERT_TRUE(ProcessEventsUntil([&] { return Progress(media) >= 900; }, 3000));

	auto *play = Child<QPushButton>(panel, "playMediaBtn");
	QTest::mouseClick(play, Qt::LeftButton);
	EXPECT_EQ(window->mediaPlayStatus, std::vector<bool>{true});
	// About one second is left to play after the seek; the 8000 ms are only an upper limit.
	ASSERT_TRUE(ProcessEventsUntil([&] { return window->nextMediaCalls == 1; }, 8000))
	    << "the end of the file was not handed over";
	EXPECT_FALSE(play->isChecked());
	EXPECT_FALSE(obs_data_get_bool(Settings(media), "isPlay"));
	// The source reports its stop from its own thread, after no event of ours: a window
	// lets that report come and shows it hands the end over no second time.
	QTest::qWait(300);
	EXPECT_EQ(window->nextMediaCalls, 1) << "the end was handed over more than once";

	// At the end (progress 0) a looping file is not handed over.
	OBSDataAutoRelease looping = obs_data_create();
	// An update merges into the present settings, so the file stays and only "loop" changes.
	obs_data_set_bool(looping, "loop", true);
	obs_source_update(media, looping);
	// A tick by hand at the same position as the end before; now "loop" alone keeps the count at
	// 1.
	panel->PlayMediaProgress();
	EXPECT_EQ(window->nextMediaCalls, 1);
}

// Stop stops the file where it is and hands nothing to the play-list, also once the
// source has reported its stop.
TEST_F(MediaPropertiesTest, StopStopsAndHandsNothingOver)
{
	ASSERT_TRUE(made);
	OBSSceneItem item = AddMedia(clip);
	obs_source_t *media = obs_sceneitem_get_source(item);
	MediaProperties *panel = OpenPanel<MediaProperties>(item);
	auto *play = Child<QPushButton>(panel, "playMediaBtn");
	QTest::mouseClick(play, Qt::LeftButton);
	// Stop has to meet a file that is really running, and past 200 ms, for the last check of this
	// test to mean anything.
	ASSERT_TRUE(ProcessEventsUntil([&] { return Progress(media) > 200; }, 5000));

	Child<QPushButton>(panel, "stopMediaBtn")->click();
	// Read without running events: the panel resets the time itself and does not wait for the
	// source.
	EXPECT_EQ(Child<QLabel>(panel, "mediaTimeLabel")->text(), "00:00:00 / 00:00:02");
	ASSERT_TRUE(ProcessEventsUntil([&] { return !play->isChecked(); }, 3000));
	EXPECT_FALSE(obs_data_get_bool(Settings(media), "isPlay"));
	// The source's report of the stop has been handled: it was not taken for an end.
	EXPECT_EQ(window->nextMediaCalls, 0);
	// More than 200 ms had been played, so a smaller value shows that the position went back.
	EXPECT_LT(Progress(media), 200);
}

TEST_F(MediaPropertiesTest, TheModeButtonCyclesAndSetsLooping)
{
	ASSERT_TRUE(made);
	// Here the window holds the mode itself, with no dialog behind it. The panel has to start from
	// this value and write each new one back.
	window->playMode = 0;
	OBSSceneItem item = AddMedia(clip);
	obs_source_t *media = obs_sceneitem_get_source(item);
	MediaProperties *panel = OpenPanel<MediaProperties>(item);
	auto *mode = Child<QPushButton>(panel, "playModeBtn");
	EXPECT_EQ(mode->property("mode").toInt(), 0);
	EXPECT_EQ(mode->toolTip(), "Play once");

	const int modes[] = {1, 2, 3, 0};
	for (int expected : modes) {
		obs_data_erase(Settings(media), "loop");
		QTest::mouseClick(mode, Qt::LeftButton);
		EXPECT_EQ(mode->property("mode").toInt(), expected);
		EXPECT_EQ(window->playMode, expected);
		OBSDataAutoRelease settings = Settings(media);
		// Mode 1 writes true, mode 2 writes false, and modes 3 and 0 write nothing. A missing key
		// also reads as false, so only obs_data_has_user_value separates the last two cases.
		if (expected == 1)
			EXPECT_TRUE(obs_data_get_bool(settings, "loop"));
		else if (expected == 2)
			EXPECT_TRUE(obs_data_has_user_value(settings, "loop") &&
				    !obs_data_get_bool(settings, "loop"));
		else
			EXPECT_FALSE(obs_data_has_user_value(settings, "loop")) << expected;
	}
}

TEST_F(MediaPropertiesTest, TheMuteBoxIsUncheckedExactlyWhileMonitoringAndOutput)
{
	ASSERT_TRUE(made);
	OBSSceneItem item = AddMedia(clip);
	obs_source_t *media = obs_sceneitem_get_source(item);
	// Set before the panel is opened, which has to take the box's first state from the source.
	obs_source_set_monitoring_type(media, OBS_MONITORING_TYPE_MONITOR_AND_OUTPUT);
	MediaProperties *panel = OpenPanel<MediaProperties>(item);
	auto *mute = Child<QCheckBox>(panel, "muteAudioBtn");
	EXPECT_FALSE(mute->isChecked());
	QTest::mouseClick(mute, Qt::LeftButton);
	EXPECT_EQ(obs_source_get_monitoring_type(media), OBS_MONITORING_TYPE_NONE);
	QTest::mouseClick(mute, Qt::LeftButton);
	EXPECT_EQ(obs_source_get_monitoring_type(media), OBS_MONITORING_TYPE_MONITOR_AND_OUTPUT);

	// Monitoring alone sends no sound to the output, so it counts as muted. A second panel reads
	// the type afresh.
	obs_source_set_monitoring_type(media, OBS_MONITORING_TYPE_MONITOR_ONLY);
	MediaProperties *second = OpenPanel<MediaProperties>(item);
	EXPECT_TRUE(Child<QCheckBox>(second, "muteAudioBtn")->isChecked());
}

TEST_F(MediaPropertiesTest, InAClassTheItemIsLocked)
{
	// The live scene is in place before the panel opens, because opening it is what must leave the
	// item locked.
	SetLiveScene(1);
	OBSSceneItem item = AddMedia("");
	OpenPanel<MediaProperties>(item);
	EXPECT_TRUE(obs_sceneitem_locked(item));
}

} // namespace
