/*
 * Checks the item geometry helpers against a live libobs scene: size, bounding box, rotation about
 * a kept corner, centring, stretching, ordering, and how items follow a canvas resize. The fixture
 * starts the engine, puts one white solid in the current scene and holds its item. The tests
 * change that item through libobs or the helpers and compare the resulting box, in canvas pixels,
 * with worked numbers. Two of them also capture the canvas, so that the reported box is held
 * against what is really drawn.
 */
#include "enginekit/ItemGeometry.h"
#include "enginekit/LiveCoreEngine.h"
#include "EngineTestSupport.h"
#include "ObsTestRuntime.h"
#include "ScopedXdgRoots.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

// A 200 x 100 solid on the 1280 x 720 canvas of the engine's defaults.
class ItemGeometryTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// A failed assertion here skips the test body, while TearDown still runs.
		ASSERT_TRUE(engine->InitEngine(&handler, TestStartParams("ZovodaRidud.ini", "")));
		OBSSourceAutoRelease current = obs_get_output_source(ChannelScene);
		OBSDataAutoRelease settings = obs_data_create();
		// White drives each colour channel alike, so Lit needs to read just one of them.
		obs_data_set_int(settings, "color", 0xFFFFFF);
		obs_data_set_int(settings, "width", 200);
		obs_data_set_int(settings, "height", 100);
		OBSSourceAutoRelease solid = engine->AddSource(
		    obs_scene_from_source(current), "korvo_test_solid", "Solid", settings, true);
		// AddSource hands back the source, but the helpers work on its scene item, so that is
		// looked up by name.
		item = obs_scene_find_source(obs_scene_from_source(current), "Solid");
		ASSERT_NE(item.Get(), nullptr);
	}
	void TearDown() override
	{
		// The fixture's reference to the item goes first, so that it does not outlive the scene
		// the engine closes.
		item = nullptr;
		engine->CloseEngine();
	}

	// Built before SetUp and destroyed after TearDown, so it outlasts the engine's run.
	ScopedXdgRoots roots;
	RecordingHandler handler;
	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
	OBSSceneItem item;
};

vec2 Vec(float x, float y)
{
	vec2 v;
	vec2_set(&v, x, y);
	return v;
}

struct Box {
	float left, top, right, bottom;
};

Box BoxOf(obs_sceneitem_t *item)
{
	vec2 tl, br;
	GetItemBox(item, tl, br);
	return {tl.x, tl.y, br.x, br.y};
}

// The tolerance absorbs the float rounding that rotation and scaling bring in.
void ExpectBox(const Box &box, const Box &expected)
{
	EXPECT_NEAR(box.left, expected.left, 0.01);
	EXPECT_NEAR(box.top, expected.top, 0.01);
	EXPECT_NEAR(box.right, expected.right, 0.01);
	EXPECT_NEAR(box.bottom, expected.bottom, 0.01);
}

// True when the canvas pixel shows the white solid.
bool Lit(const CanvasFrame &frame, uint32_t x, uint32_t y)
{
	return frame.Pixel(x, y)[0] > 200;
}

// The size is that of the item's own frame: a quarter turn leaves 200 x 100, bounds replace the
// source's size, and a flip shows as a negative width.
TEST_F(ItemGeometryTest, SizeIsTheUnrotatedFrame)
{
	const struct {
		const char *what;
		std::function<void(obs_sceneitem_t *)> change;
		float width, height;
	} cases[] = {
	    {"plain", [](obs_sceneitem_t *) {}, 200, 100},
	    {"scaled",
	     [](obs_sceneitem_t *i) {
		     vec2 s = Vec(2.0f, 0.5f);
		     obs_sceneitem_set_scale(i, &s);
	     },
	     400, 50},
	    {"cropped",
	     [](obs_sceneitem_t *i) {
		     // Left, top, right, bottom: 200 - 20 - 30 = 150 wide and 100 - 10 - 0 = 90 high.
		     obs_sceneitem_crop crop{20, 10, 30, 0};
		     obs_sceneitem_set_crop(i, &crop);
	     },
	     150, 90},
	    {"rotated", [](obs_sceneitem_t *i) { obs_sceneitem_set_rot(i, 90.0f); }, 200, 100},
	    {"bounded",
	     [](obs_sceneitem_t *i) {
		     obs_sceneitem_set_bounds_type(i, OBS_BOUNDS_SCALE_INNER);
		     vec2 b = Vec(300.0f, 300.0f);
		     obs_sceneitem_set_bounds(i, &b);
	     },
	     300, 300},
	    {"flipped",
	     [](obs_sceneitem_t *i) {
		     vec2 s = Vec(-1.0f, 1.0f);
		     obs_sceneitem_set_scale(i, &s);
	     },
	     -200, 100},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		// ResetItemSize keeps the rotation, so the angle is cleared separately; otherwise the
		// rotated case would carry over into the ones after it.
		ResetItemSize(item);
		obs_sceneitem_set_rot(item, 0.0f);
		c.change(item);
		vec2 size = GetItemSize(item);
		EXPECT_FLOAT_EQ(size.x, c.width);
		EXPECT_FLOAT_EQ(size.y, c.height);
	}
}

TEST_F(ItemGeometryTest, BoxAndTopLeftFollowPositionRotationAndAlignment)
{
	// Fresh from AddSource, before libobs has drawn it.
	ExpectBox(BoxOf(item), {0, 0, 200, 100});

	vec2 pos = Vec(10.0f, 20.0f);
	obs_sceneitem_set_pos(item, &pos);
	ExpectBox(BoxOf(item), {10, 20, 210, 120});
	// The item turns about its position, here its own top-left corner: the 100 high side swings
	// left from x = 10 to -90, and the 200 wide side runs down from 20 to 220.
	obs_sceneitem_set_rot(item, 90.0f);
	ExpectBox(BoxOf(item), {-90, 20, 10, 220});
	// Now the position (10, 20) is the centre of the turned box: 10 - 50 = -40 to 60 across, 20 -
	// 100 = -80 to 120 down.
	obs_sceneitem_set_alignment(item, OBS_ALIGN_CENTER);
	ExpectBox(BoxOf(item), {-40, -80, 60, 120});

	// The corner meant is that of the box on the canvas, whatever the rotation and alignment, so
	// the turned item covers 100 x 200 from the origin.
	SetItemTL(item, Vec(0.0f, 0.0f));
	ExpectBox(BoxOf(item), {0, 0, 100, 200});
	vec2 tl = GetItemTL(item);
	EXPECT_NEAR(tl.x, 0.0f, 0.01);
	EXPECT_NEAR(tl.y, 0.0f, 0.01);
}

TEST_F(ItemGeometryTest, RotatingKeepsTheTopLeftCorner)
{
	vec2 pos = Vec(300.0f, 200.0f);
	obs_sceneitem_set_pos(item, &pos);
	for (float turn : {90.0f, 180.0f, 270.0f, 360.0f}) {
		SCOPED_TRACE(turn);
		// The angle builds up from what the last pass left; turn is just the total reached, used
		// to pick the expected width.
		SetItemRotateAliginTL(item, GetItemRotate(item) + 90.0f);
		Box box = BoxOf(item);
		EXPECT_NEAR(box.left, 300.0f, 0.01);
		EXPECT_NEAR(box.top, 200.0f, 0.01);
		bool sideways = turn == 90.0f || turn == 270.0f;
		EXPECT_NEAR(box.right - box.left, sideways ? 100.0f : 200.0f, 0.01);
	}
	// A full turn reads back as 0, not 360.
	EXPECT_NEAR(GetItemRotate(item), 0.0f, 0.01);
}

TEST_F(ItemGeometryTest, CentredStretchedAndResetItemsAsTheCanvasShowsThem)
{
	obs_sceneitem_set_rot(item, 90.0f);
	// The turned box is 100 x 200, so it starts at (1280 - 100) / 2 = 590 and (720 - 200) / 2 =
	// 260.
	CenterToScreen(item);
	ExpectBox(BoxOf(item), {590, 260, 690, 460});
	CanvasFrame centred = CaptureCanvas();
	ASSERT_FALSE(centred.Empty());
	// Without the turn the solid would cover 540 to 740 by 310 to 410, leaving this point dark and
	// lighting the next one.
	EXPECT_TRUE(Lit(centred, 640, 270));
	EXPECT_FALSE(Lit(centred, 580, 360));
	EXPECT_FALSE(Lit(centred, 640, 250));

	obs_sceneitem_set_rot(item, 0.0f);
	// The box is the whole canvas, but the picture keeps its 2:1 aspect: scaled by 6.4 it is 1280
	// x 640, which leaves dark bars of 40 pixels at the top and bottom.
	StretchToScreen(item, OBS_BOUNDS_SCALE_INNER);
	ExpectBox(BoxOf(item), {0, 0, 1280, 720});
	CanvasFrame inner = CaptureCanvas();
	EXPECT_FALSE(Lit(inner, 640, 20));
	EXPECT_TRUE(Lit(inner, 640, 60));
	EXPECT_TRUE(Lit(inner, 4, 360));

	obs_sceneitem_set_rot(item, 90.0f);
	StretchToScreen(item, OBS_BOUNDS_STRETCH);
	ExpectBox(BoxOf(item), {0, 0, 1280, 720});
	CanvasFrame stretched = CaptureCanvas();
	EXPECT_TRUE(Lit(stretched, 4, 4));
	EXPECT_TRUE(Lit(stretched, 1275, 715));

	ResetItemSize(item);
	vec2 size = GetItemSize(item);
	EXPECT_FLOAT_EQ(size.x, 200.0f);
	EXPECT_FLOAT_EQ(size.y, 100.0f);
	// The size is back to 200 x 100 but the quarter turn stays, so the box is 100 wide.
	Box reset = BoxOf(item);
	EXPECT_NEAR(reset.left, 0.0f, 0.01);
	EXPECT_NEAR(reset.top, 0.0f, 0.01);
	EXPECT_NEAR(reset.right, 100.0f, 0.01);
	EXPECT_NEAR(obs_sceneitem_get_rot(item), 90.0f, 0.01);
}

// A new canvas size: every item of every scene keeps its place and its size relative to the
// canvas; an item without bounds keeps its own aspect when the canvas's changes.
TEST_F(ItemGeometryTest, ItemsOfEverySceneFollowANewCanvasSize)
{
	OBSSourceAutoRelease first = obs_get_output_source(ChannelScene);
	OBSScene second = engine->AddScene("Second");
	ASSERT_TRUE(second);
	OBSSourceAutoRelease other =
	    engine->AddSource(second, "korvo_test_solid", "Other", nullptr, true);
	// The solid's scene shows.
	engine->SetCurrentScene(first, false);
	OBSSceneItem boxed = obs_scene_find_source(second, "Other");
	ASSERT_TRUE(boxed);
	// The solid, 200 x 100 at (100, 50); in the other scene a box of the right half,
	// turned a quarter.
	const vec2 at = Vec(100.0f, 50.0f);
	obs_sceneitem_set_pos(item, &at);
	obs_transform_info info;
	// Read first, so that the fields not set below keep their values.
	obs_sceneitem_get_info(boxed, &info);
	info.bounds_type = OBS_BOUNDS_STRETCH;
	info.alignment = OBS_ALIGN_CENTER;
	info.bounds_alignment = OBS_ALIGN_CENTER;
	info.rot = 90.0f;
	info.pos = Vec(960.0f, 360.0f);
	info.bounds = Vec(720.0f, 640.0f); // across the canvas: 640 wide, 720 high
	obs_sceneitem_set_info(boxed, &info);
	ExpectBox(BoxOf(boxed), {640, 0, 1280, 720});

	const struct {
		uint32_t width, height;
		Box solid, box;
	} sizes[] = {
	    // The same aspect: everything three quarters.
	    {960, 540, {75, 37.5, 225, 112.5}, {480, 0, 960, 540}},
	    // Back: as it was.
	    {1280, 720, {100, 50, 300, 150}, {640, 0, 1280, 720}},
	    // 4:3 of the same height: the solid keeps its aspect, shrinks as the canvas's
	    // width does and keeps its centre's place; the box takes its half of the canvas.
	    {960, 720, {75, 62.5, 225, 137.5}, {480, 0, 960, 720}},
	};
	// Each size starts from the layout the one before left. For the third, from 1280 x 720, the
	// solid shrinks to 150 x 75 and its centre moves from (200, 100) to (150, 100), hence 75 to
	// 225 by 62.5 to 137.5.
	for (const auto &size : sizes) {
		config_set_uint(engine->Config(), "SimpleOutput", "OutputCX", size.width);
		config_set_uint(engine->Config(), "SimpleOutput", "OutputCY", size.height);
		ASSERT_EQ(engine->ResetVideo(), OBS_VIDEO_SUCCESS);
		SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
		ExpectBox(BoxOf(item), size.solid);
		ExpectBox(BoxOf(boxed), size.box);
	}
	// What the canvas shows: the solid where its box says.
	CanvasFrame frame = CaptureCanvas();
	ASSERT_FALSE(frame.Empty());
	EXPECT_TRUE(Lit(frame, 80, 100));
	EXPECT_TRUE(Lit(frame, 220, 132));
	EXPECT_FALSE(Lit(frame, 60, 100));
	EXPECT_FALSE(Lit(frame, 240, 100));
	EXPECT_FALSE(Lit(frame, 150, 50));

	// The same size again moves nothing.
	ASSERT_EQ(engine->ResetVideo(), OBS_VIDEO_SUCCESS);
	ExpectBox(BoxOf(item), sizes[2].solid);
}

TEST_F(ItemGeometryTest, OrderMovesAndNullItemsAreIgnored)
{
	OBSSourceAutoRelease current = obs_get_output_source(ChannelScene);
	obs_scene_t *scene = obs_scene_from_source(current);
	OBSSourceAutoRelease top =
	    engine->AddSource(scene, "korvo_test_solid", "Top", nullptr, true);
	// Lists the item names in libobs's order, where the topmost item comes last. The callback is a
	// plain function pointer and cannot capture, so the list travels through the void pointer;
	// returning true keeps the enumeration going.
	auto names = [scene] {
		std::vector<std::string> list;
		obs_scene_enum_items(
		    scene,
		    [](obs_scene_t *, obs_sceneitem_t *i, void *p) {
			    static_cast<std::vector<std::string> *>(p)->push_back(
				obs_source_get_name(obs_sceneitem_get_source(i)));
			    return true;
		    },
		    &list);
		return list;
	};
	EXPECT_EQ(names(), (std::vector<std::string>{"Solid", "Top"}));
	MoveItemOrder(item, OBS_ORDER_MOVE_TOP);
	EXPECT_EQ(names(), (std::vector<std::string>{"Top", "Solid"}));

	// Null must be a no-op for the calls that change an item, and the getters answer zero.
	MoveItemOrder(nullptr, OBS_ORDER_MOVE_TOP);
	CenterToScreen(nullptr);
	StretchToScreen(nullptr, OBS_BOUNDS_STRETCH);
	ResetItemSize(nullptr);
	SetItemRotateAliginTL(nullptr, 90.0f);
	SetItemTL(nullptr, Vec(1.0f, 1.0f));
	EXPECT_FLOAT_EQ(GetItemSize(nullptr).x, 0.0f);
	EXPECT_FLOAT_EQ(GetItemRotate(nullptr), 0.0f);
}

} // namespace
