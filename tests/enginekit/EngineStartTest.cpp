/*
 * Starts the engine in a running libobs and checks what a start builds: the profile file, the
 * canvas, the scene and the audio channels. One libobs serves the whole program, while the fixture
 * gives each test its own config roots and closes the engine afterwards. Tests change the profile
 * through Config or write its file before a start, then read the result back from libobs, the
 * profile and the log. Two tests go as far as the pixels of a captured frame. The order of calls
 * matters: the output mode is set before InitEngine, and a further start needs CloseEngine first.
 */
#include "enginekit/EngineSourceIds.h"
#include "enginekit/LiveCoreEngine.h"
#include "enginekit/testing/EngineProbe.h"
#include "EngineTestSupport.h"
#include "LogCapture.h"
#include "ObsTestRuntime.h"
#include "ScopedXdgRoots.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <obs.h>

#include <iterator>
#include <string>
#include <vector>

namespace
{

const auto *const environment =
    ::testing::AddGlobalTestEnvironment(new EngineTestEnvironment(true));

class EngineStartTest : public ::testing::Test
{
protected:
	// The forced state goes first, so that neither the close nor the next test sees it. The mode
	// is put back because it is set apart from a start and would otherwise shape the canvas of the
	// next test.
	void TearDown() override
	{
		EngineProbe::ForceActive(-1);
		engine->CloseEngine();
		engine->ResetOutputMode(OutputModeCDN);
	}

	obs_video_info Video() const
	{
		// Zeroed first, so that when no video is set up the sizes read as 0 and a comparison fails
		// plainly.
		obs_video_info ovi = {};
		obs_get_video_info(&ovi);
		return ovi;
	}

	ScopedXdgRoots roots;
	RecordingHandler handler;
	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
};

std::string ChannelSourceId(uint32_t channel)
{
	// obs_get_output_source hands over a reference, which is released on return, after the id has
	// been copied into the string. An empty channel gives an empty string.
	OBSSourceAutoRelease source = obs_get_output_source(channel);
	return source ? obs_source_get_id(source) : "";
}

std::string ChannelSourceName(uint32_t channel)
{
	OBSSourceAutoRelease source = obs_get_output_source(channel);
	return source ? obs_source_get_name(source) : "";
}

TEST_F(EngineStartTest, EachRoomModeStartsWithItsProfileDefaultSceneAndAudioChannels)
{
	const struct {
		const char *profile;
		const char *room;
	} rooms[] = {{"RevaVeruvoviz.ini", "revaveruvoviz-12345"},
		     {"ZovodaRidud.ini", ""},
		     {"RudorEruza.ini", "rudoreruza-12345"}};
	for (const auto &room : rooms) {
		SCOPED_TRACE(room.profile);
		ASSERT_TRUE(engine->InitEngine(&handler, TestStartParams(room.profile, room.room)));
		EXPECT_TRUE(engine->IsStarted());
		// The profile file is on disk as soon as InitEngine returns, without a call to
		// SaveProfile.
		EXPECT_TRUE(QFile::exists(roots.configFile(QString("profiles/") + room.profile)));

		config_t *profile = engine->Config();
		EXPECT_EQ(config_get_uint(profile, "SimpleOutput", "OutputCX"), 1280u);
		EXPECT_EQ(config_get_uint(profile, "SimpleOutput", "FPSInt"), 15u);
		EXPECT_EQ(config_get_uint(profile, "RtcOutput", "OutputCY"), 360u);
		EXPECT_STREQ(config_get_string(profile, "SimpleOutput", "FilePath"), "/tmp/videos");
		EXPECT_STREQ(config_get_string(profile, "Video", "Orientation"), "Landscape");
		EXPECT_EQ(config_get_uint(profile, "Video", "OutputCX"), 1280u);

		obs_video_info ovi = Video();
		EXPECT_EQ(ovi.base_width, 1280u);
		EXPECT_EQ(ovi.base_height, 720u);
		EXPECT_EQ(ovi.output_format, VIDEO_FORMAT_NV12);
		EXPECT_EQ(ovi.fps_num, 15u);
		obs_audio_info oai = {};
		ASSERT_TRUE(obs_get_audio_info(&oai));
		EXPECT_EQ(oai.samples_per_sec, 48000u);

		// The names come from TestStartParams, the ids from the sources the environment
		// registered.
		EXPECT_EQ(ChannelSourceName(ChannelScene), "Scene 1");
		EXPECT_EQ(ChannelSourceId(ChannelDesktopAudio), EngineSourceIds::DesktopAudio);
		EXPECT_EQ(ChannelSourceName(ChannelDesktopAudio), "Desktop Audio");
		EXPECT_EQ(ChannelSourceId(ChannelMicrophone), EngineSourceIds::Microphone);
		EXPECT_EQ(ChannelSourceName(ChannelMicrophone), "Mic/Aux");
		// The environment starts libobs without modules, so a module found here was loaded by
		// InitEngine.
		EXPECT_NE(obs_get_module("korvo-test-sources"), nullptr);

		engine->CloseEngine();
		EXPECT_FALSE(engine->IsStarted());
		EXPECT_EQ(engine->Config(), nullptr);
		// The scene channel must be empty after the close, or the next round could pass on the
		// scene of this one.
		OBSSourceAutoRelease scene = obs_get_output_source(ChannelScene);
		EXPECT_EQ(scene.Get(), nullptr);
	}
}

TEST_F(EngineStartTest, CanvasFollowsModeAndOrientation)
{
	// CDN turns 1280x720 into 720x1280 for "Portrait" and RTC turns 640x360 into 360x640. The last
	// row, a lower-case "portrait" in record mode, expects the landscape size.
	const struct {
		int mode;
		const char *orientation;
		uint32_t width, height;
	} cases[] = {{OutputModeCDN, "Landscape", 1280, 720},
		     {OutputModeCDN, "Portrait", 720, 1280},
		     {OutputModeRTC, "Landscape", 640, 360},
		     {OutputModeRTC, "Portrait", 360, 640},
		     {OutputModeRecord, "portrait", 1280, 720}};
	for (const auto &c : cases) {
		SCOPED_TRACE(std::string(c.orientation) + " mode " + std::to_string(c.mode));
		// Set while the engine is closed, as the start that follows picks the canvas by the mode.
		engine->ResetOutputMode(c.mode);
		EngineInitParams params = TestStartParams("ZovodaRidud.ini", "");
		params.orientation = c.orientation;
		ASSERT_TRUE(engine->InitEngine(&handler, params));
		EXPECT_EQ(Video().base_width, c.width);
		EXPECT_EQ(Video().base_height, c.height);
		EXPECT_EQ(Video().output_width, c.width);
		engine->CloseEngine();
	}
}

TEST_F(EngineStartTest, StoredSizeOfTheOtherOrientationIsTurned)
{
	ASSERT_TRUE(engine->InitEngine(&handler, TestStartParams("RudorEruza.ini", "")));
	config_set_uint(engine->Config(), "SimpleOutput", "OutputCX", 960);
	config_set_uint(engine->Config(), "SimpleOutput", "OutputCY", 540);
	// Written to the file before the close, so that the second start has the size to read.
	ASSERT_TRUE(engine->SaveProfile());
	engine->CloseEngine();

	EngineInitParams params = TestStartParams("RudorEruza.ini", "");
	params.orientation = "Portrait";
	ASSERT_TRUE(engine->InitEngine(&handler, params));
	// The stored 960x540 is landscape, so the portrait start swaps the sides to 540x960 and does
	// not fall back to the default size.
	EXPECT_EQ(Video().base_width, 540u);
	EXPECT_EQ(Video().base_height, 960u);
}

TEST_F(EngineStartTest, SourceOfOurModuleReachesTheCanvas)
{
	ASSERT_TRUE(engine->InitEngine(&handler, TestStartParams("RevaVeruvoviz.ini", "")));
	// This reference keeps the scene alive through the test, as obs_scene_from_source adds none of
	// its own.
	OBSSourceAutoRelease current = obs_get_output_source(ChannelScene);
	OBSDataAutoRelease settings = obs_data_create();
	obs_data_set_int(settings, "color", 0x20C040);
	obs_data_set_int(settings, "width", 200);
	obs_data_set_int(settings, "height", 100);
	OBSSourceAutoRelease solid = engine->AddSource(obs_scene_from_source(current),
						       "korvo_test_solid", "Solid", settings, true);
	ASSERT_NE(solid.Get(), nullptr);

	CanvasFrame frame = CaptureCanvas();
	ASSERT_FALSE(frame.Empty());
	EXPECT_EQ(frame.width, 1280u);
	// The middle of the 200x100 block in the top left corner. The color 0x20C040 must come back as
	// 0x20, 0xC0 and 0x40, each within 6.
	const uint8_t *inside = frame.Pixel(100, 50);
	EXPECT_NEAR(inside[0], 0x20, 6);
	EXPECT_NEAR(inside[1], 0xC0, 6);
	EXPECT_NEAR(inside[2], 0x40, 6);
	// The middle of the 1280x720 canvas lies outside the block and must be nearly black: the three
	// channels together reach 12 at most.
	const uint8_t *outside = frame.Pixel(640, 360);
	EXPECT_LE(outside[0] + outside[1] + outside[2], 12);
}

TEST_F(EngineStartTest, ImageOfOurSourcesModuleReachesTheCanvas)
{
	// The picture lies under the test's own config root, and it is saved before the source is made
	// so that the source finds a file to load.
	QString file = roots.configRoot() + "/orange.png";
	QImage picture(160, 90, QImage::Format_RGB32);
	picture.fill(QColor(0xF0, 0x80, 0x10));
	ASSERT_TRUE(picture.save(file));
	ASSERT_TRUE(engine->InitEngine(&handler, TestStartParams("RevaVeruvoviz.ini", "")));
	OBSSourceAutoRelease current = obs_get_output_source(ChannelScene);
	OBSDataAutoRelease settings = obs_data_create();
	obs_data_set_string(settings, "file", file.toUtf8().constData());
	OBSSourceAutoRelease image = engine->AddSource(
	    obs_scene_from_source(current), "image_source", "orange.png", settings, true);
	ASSERT_NE(image.Get(), nullptr) << "the sources module is not loaded";

	CanvasFrame frame = CaptureCanvas();
	ASSERT_FALSE(frame.Empty());
	// The middle of the 160x90 picture; the point at x = 200 further down lies 40 pixels beyond
	// its right edge.
	const uint8_t *inside = frame.Pixel(80, 45);
	EXPECT_NEAR(inside[0], 0xF0, 6);
	EXPECT_NEAR(inside[1], 0x80, 6);
	EXPECT_NEAR(inside[2], 0x10, 6);
	const uint8_t *outside = frame.Pixel(200, 45);
	EXPECT_LE(outside[0] + outside[1] + outside[2], 12);
}

// Holds a raw video callback, as a running encoder holds the video.
struct RawVideoTap {
	// A registered raw callback makes libobs count its video as active, so a reset is refused
	// while this object lives. The 320x180 size concerns just the frames sent to the callback, not
	// the canvas.
	RawVideoTap()
	{
		video_scale_info conversion = {};
		conversion.format = VIDEO_FORMAT_NV12;
		conversion.width = 320;
		conversion.height = 180;
		obs_add_raw_video_callback(&conversion, OnFrame, this);
	}
	// libobs finds the callback by function and parameter together, so both must be the same as
	// when it was added.
	~RawVideoTap() { obs_remove_raw_video_callback(OnFrame, this); }
	static void OnFrame(void *, video_data *) {}
};

TEST_F(EngineStartTest, ResetVideoAppliesTheProfileButNotUnderARunningOutput)
{
	ASSERT_TRUE(engine->InitEngine(&handler, TestStartParams("ZovodaRidud.ini", "")));
	config_set_uint(engine->Config(), "SimpleOutput", "OutputCX", 960);
	config_set_uint(engine->Config(), "SimpleOutput", "OutputCY", 540);
	config_set_uint(engine->Config(), "SimpleOutput", "FPSInt", 30);

	{
		LogCapture log;
		// Ends with the block; if it lived longer, the reset expected to succeed below would be
		// refused as well.
		RawVideoTap tap;
		EXPECT_EQ(engine->ResetVideo(), OBS_VIDEO_CURRENTLY_ACTIVE);
		EXPECT_TRUE(log.Contains("[engine]: no video reset while an output runs"));
		EXPECT_EQ(Video().base_width, 1280u);
		// The refusal comes before the engine's own record of the canvas is touched: "Video" still
		// says 1280, although "SimpleOutput" already asks for 960.
		EXPECT_EQ(config_get_uint(engine->Config(), "Video", "OutputCX"), 1280u);
	}
	// Here no callback is registered, so the refusal rests on the forced state alone.
	EngineProbe::ForceActive(1);
	EXPECT_EQ(engine->ResetVideo(), OBS_VIDEO_CURRENTLY_ACTIVE);
	EXPECT_EQ(Video().fps_num, 15u);
	EngineProbe::ForceActive(-1);

	// The values set at the top were kept through both refusals and now take effect together.
	EXPECT_EQ(engine->ResetVideo(), OBS_VIDEO_SUCCESS);
	EXPECT_EQ(Video().base_width, 960u);
	EXPECT_EQ(Video().base_height, 540u);
	EXPECT_EQ(Video().fps_num, 30u);
	EXPECT_EQ(config_get_uint(engine->Config(), "Video", "OutputCY"), 540u);
	// A frame must still come out after the reset, not just the right numbers.
	EXPECT_FALSE(CaptureCanvas().Empty());
}

TEST_F(EngineStartTest, ValuesOutsideTheOfferedRangesGiveWayToDefaults)
{
	ASSERT_TRUE(engine->InitEngine(&handler, TestStartParams("ZovodaRidud.ini", "")));
	// Width and height lie beyond opposite ends, 0 below and 100000 above, and 240 fps is too
	// high. The three fall back to 1280x720 at 15 fps, and the reset itself still succeeds.
	config_set_uint(engine->Config(), "SimpleOutput", "OutputCX", 0);
	config_set_uint(engine->Config(), "SimpleOutput", "OutputCY", 100000);
	config_set_uint(engine->Config(), "SimpleOutput", "FPSInt", 240);
	EXPECT_EQ(engine->ResetVideo(), OBS_VIDEO_SUCCESS);
	EXPECT_EQ(Video().base_width, 1280u);
	EXPECT_EQ(Video().base_height, 720u);
	EXPECT_EQ(Video().fps_num, 15u);

	config_set_uint(engine->Config(), "SimpleOutput", "OutputCX", 853);
	config_set_uint(engine->Config(), "SimpleOutput", "OutputCY", 480);
	EXPECT_EQ(engine->ResetVideo(), OBS_VIDEO_SUCCESS);
	// An odd width within the range is not replaced by the default but raised to the next even
	// number, 853 to 854.
	EXPECT_EQ(Video().base_width, 854u);
}

// The ends of each range of the profile that the engine holds, and the value beyond
// each end.
struct ProfileRange {
	// The numbers are kept as text, since the tests write them to the file as text and look for
	// the same text in the log.
	const char *section;
	const char *key;
	const char *low;
	const char *high;
	const char *belowLow;
	const char *aboveHigh;
};

// The order of rows matters, because EndsOfRanges picks the end by the row's index. OutputCX and
// OutputCY are neighbours and so get opposite ends, which the canvas checks below count on; a row
// put between or before them changes the expected sizes.
const ProfileRange profileRanges[] = {
    {"SimpleOutput", "OutputCX", "64", "4096", "63", "4097"},
    {"SimpleOutput", "OutputCY", "64", "4096", "63", "4097"},
    {"SimpleOutput", "FPSInt", "5", "30", "4", "31"},
    {"SimpleOutput", "VBitrate", "100", "100000", "99", "100001"},
    {"RtcOutput", "OutputCX", "64", "4096", "63", "4097"},
    {"RtcOutput", "OutputCY", "64", "4096", "63", "4097"},
    {"RtcOutput", "FPSInt", "5", "30", "4", "31"},
    {"RtcOutput", "VBitrate", "100", "100000", "99", "100001"},
    {"Output", "MixLayout", "0", "2", "-1", "3"},
};

struct ProfileValue {
	const char *section;
	// Section and key are borrowed pointers, here to string literals; the text is the object's own
	// copy.
	const char *key;
	std::string text;
};

// The profile file of ZovodaRidud.ini holding these values, as a host's settings or a hand
// left it.
void WriteProfile(const ScopedXdgRoots &roots, const std::vector<ProfileValue> &values)
{
	const QString file = roots.configFile("profiles/ZovodaRidud.ini");
	// config_open creates a missing file but not its directory.
	ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
	config_t *profile = nullptr;
	// CONFIG_OPEN_ALWAYS keeps what an existing file holds, so values from an earlier round stay
	// unless they are overwritten here.
	ASSERT_EQ(config_open(&profile, file.toUtf8().constData(), CONFIG_OPEN_ALWAYS),
		  CONFIG_SUCCESS);
	for (const ProfileValue &value : values)
		config_set_string(profile, value.section, value.key, value.text.c_str());
	// config_close does not write, so the save must come first. A failed assertion leaves just
	// this function, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
	ASSERT_EQ(config_save(profile), CONFIG_SUCCESS);
	config_close(profile);
}

// One end of every range (or one step beyond it): the low end for every other range and the
// high end for the rest, the other way round for the second start, so that two starts put
// both ends of each.
std::vector<ProfileValue> EndsOfRanges(int start, bool beyond)
{
	std::vector<ProfileValue> values;
	for (size_t i = 0; i < std::size(profileRanges); ++i) {
		const ProfileRange &range = profileRanges[i];
		// With start 0, rows 0, 1 and 2 give width 64, height 4096 and 5 fps; with start 1 they
		// give 4096, 64 and 30. Beyond the ends, start 0 gives 63, 4097 and 4.
		const bool low = (i + start) % 2 == 0;
		values.push_back({range.section, range.key,
				  beyond ? (low ? range.belowLow : range.aboveHigh)
					 : (low ? range.low : range.high)});
	}
	return values;
}

// The value as the file's section holds it: "[Section] Key=text".
std::string Line(const ProfileValue &value)
{
	return "[" + std::string(value.section) + "] " + value.key + "=" + value.text;
}

// The profile's lines that name the value as mended.
size_t MendLines(const LogCapture &log, const ProfileValue &value)
{
	// The section is part of the match because "RtcOutput" has the same keys as "SimpleOutput",
	// and the closing quote keeps 63 from matching 630.
	const std::string named =
	    "[" + std::string(value.section) + "] " + value.key + " \"" + value.text + "\"";
	size_t lines = 0;
	for (const std::string &line : log.Lines())
		lines += line.find(named) != std::string::npos &&
			 line.find("out of range") != std::string::npos;
	return lines;
}

// Every range's both ends, as the settings dialog offers them (30 fps, a 4096 side, mix
// layout 2), stay as the host chose them across a start, in the profile and the canvas;
// one step beyond either end gives way to the default with one line naming it, also for a
// canvas size the file holds.
TEST_F(EngineStartTest, EveryRangeKeepsBothEndsAcrossAStartAndMendsWhatLiesBeyond)
{
	for (int start = 0; start < 2; ++start) {
		SCOPED_TRACE(start == 0 ? "the low ends first" : "the high ends first");
		const std::vector<ProfileValue> values = EndsOfRanges(start, false);
		ASSERT_NO_FATAL_FAILURE(WriteProfile(roots, values));
		// Opened before the start, as the mending of the profile is logged during InitEngine.
		LogCapture log;
		ASSERT_TRUE(engine->InitEngine(&handler, TestStartParams("ZovodaRidud.ini", "")));
		for (const ProfileValue &value : values) {
			SCOPED_TRACE(Line(value));
			EXPECT_STREQ(config_get_string(engine->Config(), value.section, value.key),
				     value.text.c_str());
			EXPECT_EQ(MendLines(log, value), 0u);
		}
		// The canvas of the mode (CDN: "SimpleOutput"), a tall size turned to the
		// landscape of the start.
		EXPECT_EQ(Video().base_width, 4096u);
		EXPECT_EQ(Video().base_height, 64u);
		EXPECT_EQ(Video().fps_num, start == 0 ? 5u : 30u);
		EXPECT_EQ(config_get_uint(engine->Config(), "Video", "OutputCX"), 4096u);
		engine->CloseEngine();

		// The file after the start holds them too.
		config_t *saved = nullptr;
		// Read through a second config object, so the check covers the file and not the engine's
		// copy in memory.
		ASSERT_EQ(
		    config_open(&saved,
				roots.configFile("profiles/ZovodaRidud.ini").toUtf8().constData(),
				CONFIG_OPEN_EXISTING),
		    CONFIG_SUCCESS);
		for (const ProfileValue &value : values)
			EXPECT_STREQ(config_get_string(saved, value.section, value.key),
				     value.text.c_str())
			    << Line(value);
		config_close(saved);
	}

	for (int start = 0; start < 2; ++start) {
		SCOPED_TRACE(start == 0 ? "below the low ends first" : "above the high ends first");
		std::vector<ProfileValue> values = EndsOfRanges(start, true);
		// The canvas size the engine keeps in the file, which it puts right at a start.
		values.push_back({"Video", "OutputCX", start == 0 ? "100000" : "0"});
		values.push_back({"Video", "OutputCY", start == 0 ? "63" : "4097"});
		ASSERT_NO_FATAL_FAILURE(WriteProfile(roots, values));
		LogCapture log;
		ASSERT_TRUE(engine->InitEngine(&handler, TestStartParams("ZovodaRidud.ini", "")));
		for (const ProfileValue &value : values) {
			SCOPED_TRACE(Line(value));
			// Exactly one line for each value: none would hide the change from the host, and two
			// would mean that it was mended twice.
			EXPECT_EQ(MendLines(log, value), 1u);
			EXPECT_STRNE(config_get_string(engine->Config(), value.section, value.key),
				     value.text.c_str());
		}
		// Both sides fall back together to 1280x720, whichever end they had passed.
		EXPECT_EQ(Video().base_width, 1280u);
		EXPECT_EQ(Video().base_height, 720u);
		EXPECT_EQ(Video().fps_num, 15u);
		EXPECT_EQ(config_get_uint(engine->Config(), "Video", "OutputCX"), 1280u);
		EXPECT_EQ(config_get_uint(engine->Config(), "Video", "OutputCY"), 720u);
		EXPECT_EQ(config_get_int(engine->Config(), "Output", "MixLayout"), 0);
		engine->CloseEngine();
	}
}

TEST_F(EngineStartTest, SecondStartIsRefusedAndTheFirstStands)
{
	ASSERT_TRUE(engine->InitEngine(&handler, TestStartParams("ZovodaRidud.ini", "")));
	LogCapture log;
	// Another profile is named on purpose: the refusal must not replace the running start with it.
	EXPECT_FALSE(engine->InitEngine(&handler, TestStartParams("RudorEruza.ini", "")));
	EXPECT_TRUE(log.Contains("[engine]: already started"));
	EXPECT_TRUE(engine->IsStarted());
	EXPECT_EQ(ChannelSourceName(ChannelScene), "Scene 1");
}

TEST_F(EngineStartTest, OperationsBeforeTheStartDoNothing)
{
	// libobs runs but InitEngine has not been called, so each call here must return without
	// building anything, even when given null.
	EXPECT_EQ(engine->AddScene("Early").Get(), nullptr);
	EXPECT_EQ(engine->ResetVideo(), OBS_VIDEO_FAIL);
	EXPECT_FALSE(engine->SaveAllSources(nullptr, nullptr, {}));
	engine->LoadAudioSources();
	engine->LoadSceneSources(nullptr, nullptr);
	engine->SetCurrentScene(nullptr, false);
	EXPECT_EQ(handler.Total(), 0u);
	// The environment has registered a microphone source, so an empty channel shows that
	// LoadAudioSources made none.
	OBSSourceAutoRelease microphone = obs_get_output_source(ChannelMicrophone);
	EXPECT_EQ(microphone.Get(), nullptr);
}

} // namespace
