#include "EngineEventObserve.h"
#include "EventRecorder.h"
#include "InputVolumeButton.h"
#include "MeterTestSupport.h"
#include "RoomClient.h"
#include "ViewTestSources.h"
#include "VolumeLevelControl.h"
#include "VolumeMeterControl.h"

#include <QTest>

#include <obs.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{

// Meters and the microphone button over libobs sources of the test's own.
class AudioSourceTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(obs_initialized()) << "needs an X display";
		tone = CreateQuietTone("Tone");
		ASSERT_TRUE(tone);
	}
	void TearDown() override { obs_set_output_source(2, nullptr); }

	// A meter over the tone on the test's clock.
	std::unique_ptr<VolumeMeter> MeterOnClock()
	{
		fakeNow = 100 * kSecondNs;
		auto meter = std::make_unique<VolumeMeter>(tone);
		meter->SetClock(FakeClock);
		return meter;
	}

	OBSSourceAutoRelease tone;
};

TEST_F(AudioSourceTest, ChangeOfChannelCountClearsTheLevelsOnce)
{
	std::unique_ptr<VolumeMeter> owner = MeterOnClock();
	VolumeMeter &meter = *owner;
	// The source's first audio sets its format.
	PushTone(tone, -12.0f, 2);
	PushTone(tone, -12.0f, 2);
	EXPECT_NEAR(meter.RefreshDisplayLevel(fakeNow), -12.0f, 0.2f);

	fakeNow += kSecondNs / 10;
	PushTone(tone, -20.0f, 1);
	EXPECT_EQ(meter.RefreshDisplayLevel(fakeNow), VolumeMeter::kClearedLevel);
	for (int i = 0; i < 3; ++i) {
		fakeNow += kSecondNs / 10;
		PushTone(tone, -20.0f, 1);
		EXPECT_NEAR(meter.RefreshDisplayLevel(fakeNow), -20.0f, 0.2f);
	}
}

TEST_F(AudioSourceTest, TwoChannelsShowTheSecondNotTheLouder)
{
	std::unique_ptr<VolumeMeter> owner = MeterOnClock();
	VolumeMeter &meter = *owner;
	PushTone(tone, -20.0f, 2);
	PushTone(tone, -20.0f, 2);
	meter.RefreshDisplayLevel(fakeNow);
	fakeNow += 10 * kSecondNs;
	Deliver(meter, {-3.0f, -30.0f});
	EXPECT_FLOAT_EQ(meter.RefreshDisplayLevel(fakeNow), -30.0f);
}

// Real time: the tone runs on its own thread at -12 dBFS, libobs measures it and the
// shared timer repaints the bar, which stands at 80 % (-12 dB of a 60 dB scale).
TEST_F(AudioSourceTest, BarFedASineOfMinus12DbfsIsLitToEightyPercent)
{
	OBSDataAutoRelease settings = obs_data_create();
	obs_data_set_bool(settings, "running", true);
	obs_source_update(tone, settings);
	VolumeMeterControl bar(tone);
	bar.setFixedWidth(300);
	bar.show();
	ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
	float level = 0.0f;
	EXPECT_TRUE(QTest::qWaitFor(
	    [&] {
		    level = bar.RefreshDisplayLevel(bar.Now());
		    return std::abs(level + 12.0f) < 0.3f;
	    },
	    3000))
	    << "level " << level;
	EXPECT_NEAR(VolumeMeter::LitLength(level, 300), 240, 2);
}

bool Received(const EventRecorder &recorder, const char *event, const char *argument)
{
	for (const EventRecorder::Call &call : recorder.calls())
		if (call.event == event && call.args.value(0) == argument)
			return true;
	return false;
}

// The microphone of channel 2 is muted through the room client, so the local user's
// record and every widget that follows "OnLocalMuteAudio" change with the button; the
// tile's level icon follows the source's "mute" signal.
TEST_F(AudioSourceTest, MicrophoneButtonMutesThroughTheRoomClient)
{
	obs_set_output_source(2, tone);
	EventRecorder recorder;
	EngineEventObserve::Instance()->Subscribe("OnLocalMuteAudio", &recorder);
	InputVolumeButton button(tone);
	VolumeLevelControl tile(tone);
	button.setFixedSize(38, 38);

	QTest::mouseClick(&button, Qt::LeftButton);
	EXPECT_TRUE(obs_source_muted(tone));
	EXPECT_TRUE(button.IsMuted());
	EXPECT_TRUE(Received(recorder, "OnLocalMuteAudio", "b:true"));
	EXPECT_TRUE(QTest::qWaitFor([&] { return tile.IsMuted(); }, 2000));

	QTest::mouseClick(&button, Qt::LeftButton);
	EXPECT_FALSE(obs_source_muted(tone));
	EXPECT_TRUE(Received(recorder, "OnLocalMuteAudio", "b:false"));
	EXPECT_TRUE(QTest::qWaitFor([&] { return !tile.IsMuted(); }, 2000));

	// A mute that the room asks for reaches the button the same way.
	recorder.clear();
	RoomClient::Instance()->MuteUserAudio(true);
	EXPECT_TRUE(QTest::qWaitFor([&] { return button.IsMuted() && tile.IsMuted(); }, 2000));
	RoomClient::Instance()->MuteUserAudio(false);
	EXPECT_TRUE(QTest::qWaitFor([&] { return !button.IsMuted(); }, 2000));
	EngineEventObserve::Instance()->Unsubscribe("OnLocalMuteAudio", &recorder);
}

TEST_F(AudioSourceTest, ButtonOnAnotherSourceMutesThatSourceAlone)
{
	EventRecorder recorder;
	EngineEventObserve::Instance()->Subscribe("OnLocalMuteAudio", &recorder);
	InputVolumeButton button(tone);
	button.setFixedSize(28, 28);
	QTest::mouseClick(&button, Qt::LeftButton);
	EXPECT_TRUE(obs_source_muted(tone));
	EXPECT_TRUE(recorder.calls().isEmpty());
	QTest::mouseClick(&button, Qt::LeftButton);
	EXPECT_FALSE(obs_source_muted(tone));
	EngineEventObserve::Instance()->Unsubscribe("OnLocalMuteAudio", &recorder);
}

} // namespace
