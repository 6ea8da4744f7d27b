#include "LogCapture.h"
#include "RoomFixture.h"
#include "RoomManager.h"

#include <X11/Xlib.h>

#include <enginekit/testing/EngineProbe.h>
#include <obs-nix-platform.h>
#include <obs.h>

namespace
{

// The media core with two plain sources on the output channels the speech result uses:
// the recognised text (3) and the microphone (2).
class SpeechResultTest : public RoomFixture
{
protected:
	static void SetUpTestSuite()
	{
		display = XOpenDisplay(nullptr);
		ASSERT_NE(display, nullptr) << "needs an X display";
		obs_set_nix_platform(OBS_NIX_PLATFORM_X11_EGL);
		obs_set_nix_platform_display(display);
		ASSERT_TRUE(obs_startup("en-US", nullptr, nullptr));
	}
	static void TearDownTestSuite()
	{
		if (obs_initialized())
			obs_shutdown();
		if (display)
			XCloseDisplay(display);
	}

	void SetUp() override
	{
		RoomFixture::SetUp();
		ASSERT_TRUE(LiveCoreEngine::GetEngine()->OpenProfile("ZovodaRidud.ini"));
		text = obs_source_create_private("audio_line", "speech text", nullptr);
		microphone = obs_source_create_private("audio_line", "microphone", nullptr);
		obs_set_output_source(3, text);
		obs_set_output_source(2, microphone);
		std::string message;
		ASSERT_EQ(
		    room->ParseLoginData(Text(LoginReply({{"raceAnswerEnabled", "Y"}})), message),
		    0);
		room->InitRoom(nullptr, nullptr);
	}
	void TearDown() override
	{
		RoomFixture::TearDown();
		obs_set_output_source(3, nullptr);
		obs_set_output_source(2, nullptr);
		obs_source_release(text);
		obs_source_release(microphone);
	}

	std::string Shown() const
	{
		obs_data_t *settings = obs_source_get_settings(text);
		std::string shown = obs_data_get_string(settings, "text");
		obs_data_release(settings);
		return shown;
	}

	static Display *display;
	obs_source_t *text = nullptr;
	obs_source_t *microphone = nullptr;
};

Display *SpeechResultTest::display = nullptr;

} // namespace

TEST_F(SpeechResultTest, ResultsReachTheTextSourceOnlyWhenSwitchedOn)
{
	config_t *profile = LiveCoreEngine::GetEngine()->Config();
	config_set_bool(profile, "General", "NlSSpeech", false);
	ASSERT_TRUE(EngineProbe::EmitSpeechResult("ignored"));
	EXPECT_EQ(Shown(), "");

	config_set_bool(profile, "General", "NlSSpeech", true);
	ASSERT_TRUE(EngineProbe::EmitSpeechResult("答案 B"));
	EXPECT_EQ(Shown(), "答案 B");

	obs_source_set_muted(microphone, true);
	ASSERT_TRUE(EngineProbe::EmitSpeechResult("heard while muted"));
	EXPECT_EQ(Shown(), " ");

	// The room client gone, the filter and its callback are gone too.
	RoomManager::DestroyInstance();
	room = nullptr;
	EXPECT_FALSE(EngineProbe::EmitSpeechResult("late"));
	EXPECT_EQ(Shown(), " ");
}

// With the media core running but no output module of the mode loaded, the output is not
// built: the rebuild fails cleanly, says which output is missing, and the rest of the
// output configuration still happens.
TEST_F(SpeechResultTest, OutputOfAModeWithoutItsModuleFailsCleanly)
{
	struct Case {
		int mode;
		const char *logLine;
	} cases[] = {
	    {OutputModeRTC, "[engine]: output 'quill_link' of mode 1 is not available"},
	    {OutputModeCDN, "[engine]: output 'ffmpeg_av_output' of mode 0 is not available"},
	    {OutputModeRecord, "[engine]: output 'ffmpeg_av_output' of mode 2 is not available"},
	};
	for (const Case &c : cases) {
		LiveCoreEngine::GetEngine()->ResetOutputMode(c.mode);
		recorder->clear();
		LogCapture log;
		room->ApplyRtcConfig();
		EXPECT_TRUE(log.Contains(c.logLine)) << c.mode;
		EXPECT_FALSE(LiveCoreEngine::GetEngine()->IsActive()) << c.mode;
		ASSERT_EQ(Count("OnOutputModeChanged"), 1) << c.mode;
	}
}
