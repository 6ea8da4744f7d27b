/*
 * Checks the dshow_input camera source from its settings to the picture on the canvas.
 * TestCameraSettings builds the settings, a TestScene shows the source, and its width and the
 * captured canvas tell which mode runs and what is drawn. Frames arrive in their own time, so the
 * tests wait for the expected width before they capture. The property test needs no source and
 * works on the lists alone. One libobs runtime serves the suite.
 */
#include "ObsTestRuntime.h"
#include "SourceTestSupport.h"

#include <obs.h>

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace
{

ObsTestRuntime *runtime = nullptr;

class CameraSourceTest : public ::testing::Test
{
protected:
	static void SetUpTestSuite() { runtime = new ObsTestRuntime(); }
	static void TearDownTestSuite()
	{
		delete runtime;
		runtime = nullptr;
	}
	void SetUp() override { ASSERT_TRUE(runtime->Started()) << runtime->Error(); }
};

// The caller releases the returned settings. The interval counts units of 100 ns: 10000000 /
// 333333 is 30.00 frames a second.
obs_data_t *TestCameraSettings(bool custom = false, const char *resolution = "", long long interval = 333333,
			       long long format = 0)
{
	obs_data_t *settings = obs_data_create();
	obs_data_set_string(settings, "video_device_id", "test_camera");
	obs_data_set_int(settings, "res_type", custom ? 1 : 0);
	obs_data_set_string(settings, "resolution", resolution);
	obs_data_set_int(settings, "frame_interval", interval);
	obs_data_set_int(settings, "video_format", format);
	return settings;
}

// Counts the pixels whose first byte, red, differs by more than 30; a change in green or blue
// alone does not count. Only the length both frames share is compared, so an empty frame gives 0.
size_t Difference(const CanvasFrame &a, const CanvasFrame &b)
{
	size_t differing = 0;
	for (size_t i = 0; i < a.rgba.size() && i < b.rgba.size(); i += 4)
		differing += std::abs(int(a.rgba[i]) - int(b.rgba[i])) > 30;
	return differing;
}

TEST_F(CameraSourceTest, TestCameraFramesReachTheCanvasAndChangeOverTime)
{
	TestScene scene;
	obs_data_t *settings = TestCameraSettings(true, "640x360");
	obs_source_t *camera = scene.Add("dshow_input", settings);
	obs_data_release(settings);
	ASSERT_NE(camera, nullptr);
	// 640 is not the width of the device's default mode, which is 1280, so it shows that the
	// custom resolution took effect.
	ASSERT_TRUE(WaitUntil([&] { return obs_source_get_width(camera) == 640; }));

	CanvasFrame first = CaptureCanvas();
	ASSERT_FALSE(first.Empty());
	// The bars cover the canvas: white, yellow, cyan, ... are all bright somewhere.
	Rgb top = AverageColour(first, 0, 0, 640, 200);
	// The three averages add up to at most 765, so this asks for a little over a quarter of full
	// white.
	EXPECT_GT(top.r + top.g + top.b, 200.0);
	// Fresh frames until one differs, as the camera's pattern moves from frame to frame.
	size_t differing = 0;
	EXPECT_TRUE(WaitUntil([&] {
		CanvasFrame later = CaptureFreshCanvas();
		// Each new frame is compared with the same first one. More than 23040 of the 230400 pixels
		// must differ, and a failed capture counts as no change and is tried again.
		differing = later.Empty() ? 0 : Difference(first, later);
		return differing > size_t(640 * 360 / 10);
	})) << "the picture did not move (" << differing << " pixels changed)";
}

TEST_F(CameraSourceTest, FormatsAndDeinterlacingStillShowThePicture)
{
	for (long long fourcc : {0x32315559LL /* I420 */, 0x3231564ELL /* NV12 */, 0x56595559LL /* YUY2 */}) {
		SCOPED_TRACE(fourcc);
		// Each format gets its own scene and source, so the width waited for cannot be left over
		// from the round before.
		TestScene scene;
		obs_data_t *settings = TestCameraSettings(true, "640x360", 333333, fourcc);
		obs_source_t *camera = scene.Add("dshow_input", settings);
		obs_data_release(settings);
		obs_source_set_deinterlace_mode(camera, OBS_DEINTERLACE_MODE_YADIF);
		ASSERT_TRUE(WaitUntil([&] { return obs_source_get_width(camera) == 640; }));
		CanvasFrame frame = CaptureCanvas(6);
		ASSERT_FALSE(frame.Empty());
		// The clock's box at the bottom centre is black, the bars above are not.
		EXPECT_TRUE(Near(AverageColour(frame, 300, 340, 20, 4), 0x000000, 24));
		Rgb bars = AverageColour(frame, 0, 0, 640, 100);
		EXPECT_GT(bars.r + bars.g + bars.b, 200.0);
	}
}

TEST_F(CameraSourceTest, PropertiesWithoutASourceListTheTestCameraAndItsModes)
{
	obs_properties_t *props = obs_get_source_properties("dshow_input");
	ASSERT_NE(props, nullptr);
	EXPECT_EQ(PropertyNames(props), (std::vector<std::string>{"video_device_id", "res_type", "resolution",
								   "frame_interval", "video_format"}));
	obs_property_t *devices = obs_properties_get(props, "video_device_id");
	EXPECT_EQ(obs_property_list_format(devices), OBS_COMBO_FORMAT_STRING);
	std::vector<ListEntry> deviceEntries = ListEntries(devices);
	ASSERT_FALSE(deviceEntries.empty());
	// Only the last entry is checked, which leaves room for the machine's own cameras ahead of it.
	EXPECT_EQ(deviceEntries.back(), (ListEntry{"Test Camera", "test_camera"}));
	EXPECT_EQ(ListEntries(obs_properties_get(props, "res_type")),
		  (std::vector<ListEntry>{{"Device Default", "0"}, {"Custom", "1"}}));

	// The capture dialog picks a device: the dependent lists follow it.
	obs_data_t *settings = obs_data_create();
	obs_data_set_string(settings, "video_device_id", "test_camera");
	// Runs the property's modified callback with these settings, as a dialog does after a choice;
	// it refills the other lists in place.
	obs_property_modified(devices, settings);
	EXPECT_EQ(ListEntries(obs_properties_get(props, "resolution")),
		  (std::vector<ListEntry>{{"1280x720", "1280x720"}, {"1920x1080", "1920x1080"}, {"640x360", "640x360"}}));
	EXPECT_EQ(ListEntries(obs_properties_get(props, "frame_interval")),
		  (std::vector<ListEntry>{{"30.00", "333333"}, {"15.00", "666667"}, {"60.00", "166667"}}));
	// These are the codes of the format test in decimal: 0x32315559 is 842093913.
	EXPECT_EQ(ListEntries(obs_properties_get(props, "video_format")),
		  (std::vector<ListEntry>{{"I420", "842093913"}, {"NV12", "842094158"}, {"YUY2", "1448695129"}}));
	// A refill never removes a property or writes a setting the user chose.
	EXPECT_EQ(PropertyNames(props).size(), 5u);
	EXPECT_STREQ(obs_data_get_string(settings, "video_device_id"), "test_camera");
	// Asks for a value that was explicitly set, so a mere default would not count as one.
	EXPECT_FALSE(obs_data_has_user_value(settings, "resolution"));

	for (const char *list : {"res_type", "frame_interval", "video_format"}) {
		obs_property_t *p = obs_properties_get(props, list);
		for (size_t i = 0; i < obs_property_list_item_count(p); ++i) {
			long long value = obs_property_list_item_int(p, i);
			// The value survives the trip through 32 bits only if it fits: the largest format
			// code, 1448695129, is below the limit of 2147483647.
			EXPECT_EQ(value, (long long)int32_t(value)) << list << " value beyond 32 bits";
		}
	}
	obs_data_release(settings);
	obs_properties_destroy(props);
}

TEST_F(CameraSourceTest, ModesFollowTheChosenResolutionAndBadValuesFallBack)
{
	TestScene scene;
	obs_data_t *settings = TestCameraSettings(true, "1920x1080");
	obs_source_t *camera = scene.Add("dshow_input", settings);
	obs_data_release(settings);
	// Beginning at 1920 makes the fallback to 1280 in the first case a visible change.
	ASSERT_TRUE(WaitUntil([&] { return obs_source_get_width(camera) == 1920; }));

	// A resolution the device does not offer, or a settings object of the wrong kinds:
	// the device's default mode, no crash.
	struct Case {
		const char *name;
		std::function<void(obs_data_t *)> fill;
	} cases[] = {
		{"unknown resolution", [](obs_data_t *s) { obs_data_set_string(s, "resolution", "7x7"); }},
		{"wrong kinds", [](obs_data_t *s) {
			 // Each setter replaces the good value of that name with one of another kind, so a
			 // read of the expected kind no longer finds it.
			 obs_data_set_int(s, "resolution", 5);
			 obs_data_set_string(s, "res_type", "custom");
			 obs_data_set_double(s, "video_device_id", 3.5);
		 }},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// An update is merged into the settings the source already has, so each case starts from a
		// complete good set and then spoils it, without relying on what the case before left.
		obs_data_t *bad = TestCameraSettings(true, "640x360");
		c.fill(bad);
		obs_source_update(camera, bad);
		obs_data_release(bad);
		EXPECT_TRUE(WaitUntil([&] { return obs_source_get_width(camera) == 1280; }));
	}
}

TEST_F(CameraSourceTest, AMissingDeviceShowsBlackAndNeverBlocks)
{
	TestScene scene;
	obs_data_t *settings = obs_data_create();
	obs_data_set_string(settings, "video_device_id", "/dev/video97");
	obs_source_t *camera = scene.Add("dshow_input", settings);
	obs_data_release(settings);
	// A source without its device still has a size, so it takes part in the scene and the black
	// below is its own picture.
	ASSERT_TRUE(WaitUntil([&] { return obs_source_get_width(camera) > 0; }));
	CanvasFrame frame = CaptureCanvas();
	ASSERT_FALSE(frame.Empty());
	EXPECT_TRUE(Near(AverageColour(frame, 0, 0, 640, 360), 0x000000, 20));

	// Switching back to a working device brings the picture.
	obs_data_t *working = TestCameraSettings(true, "640x360");
	// The same source is updated, not made anew, so this covers recovery from the failed device.
	obs_source_update(camera, working);
	obs_data_release(working);
	EXPECT_TRUE(WaitUntil([&] { return obs_source_get_width(camera) == 640; }));
}

} // namespace
