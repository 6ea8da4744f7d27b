// Drawing on a whole scene: the program's commands and preview mouse, sent to the scene
// with SendSceneMouseClick/Move, reach the scene's "scene_draw_filter", whose strokes read
// back from the canvas.
#include "ObsTestRuntime.h"
#include "SourceTestSupport.h"

#include "linux-sources/SceneDrawing.h"

#include <obs.h>
#include <util/platform.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{

std::unique_ptr<ObsTestRuntime> runtime;

void Command(obs_source_t *scene, int32_t button, uint32_t count)
{
	obs_mouse_event event = {};
	SendSceneMouseClick(scene, &event, button, false, count);
}

// The preview in interaction mode: a press, moves and a release in canvas units.
void Draw(obs_source_t *scene, const std::vector<std::pair<int, int>> &points)
{
	obs_mouse_event event = {};
	event.x = points.front().first;
	event.y = points.front().second;
	SendSceneMouseClick(scene, &event, SceneDrawInput, false, 0);
	for (size_t i = 1; i < points.size(); ++i) {
		event.x = points[i].first;
		event.y = points[i].second;
		SendSceneMouseMove(scene, &event, false);
	}
	SendSceneMouseClick(scene, &event, SceneDrawInput, true, 0);
}

bool Shows(const CanvasFrame &frame, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
	   uint32_t rgb)
{
	return Near(AverageColour(frame, x, y, width, height), rgb, 40.0);
}

// A frame libobs repeats while it lags carries a later time but an older picture, so a change
// is awaited over fresh frames, for at most three seconds.
bool SoonShows(uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint32_t rgb)
{
	const uint64_t until = os_gettime_ns() + 3000000000ULL;
	do {
		if (Shows(CaptureFreshCanvas(), x, y, width, height, rgb))
			return true;
	} while (os_gettime_ns() < until);
	return false;
}

class SceneDrawingTest : public ::testing::Test
{
protected:
	static void SetUpTestSuite()
	{
		ObsTestRuntime::Options options;
		options.width = 1280;
		options.height = 720;
		runtime = std::make_unique<ObsTestRuntime>(options);
	}
	static void TearDownTestSuite() { runtime.reset(); }

	void SetUp() override
	{
		ASSERT_TRUE(runtime->Started()) << runtime->Error();
		scene = std::make_unique<TestScene>();
		sceneSource = obs_get_output_source(0);
		// What the engine does for every scene it makes.
		filter = obs_source_create(kSceneDrawFilterId, "Scene Drawing", nullptr, nullptr);
		obs_source_filter_add(sceneSource, filter);
	}
	void TearDown() override
	{
		obs_source_filter_remove(sceneSource, filter);
		obs_source_release(filter);
		obs_source_release(sceneSource);
		scene.reset();
	}

	std::unique_ptr<TestScene> scene;
	obs_source_t *sceneSource = nullptr;
	obs_source_t *filter = nullptr;
};

TEST_F(SceneDrawingTest, ALineDrawnOnTheSceneReadsBackFromTheCanvas)
{
	Command(sceneSource, SceneDrawTool, 2);          // line
	Command(sceneSource, SceneDrawColour, 0x00FF00); // green
	Draw(sceneSource, {{200, 200}, {400, 260}, {600, 200}});
	CanvasFrame frame = CaptureFreshCanvas();
	ASSERT_FALSE(frame.Empty());
	EXPECT_TRUE(Shows(frame, 300, 200, 8, 2, 0x00FF00));
	EXPECT_TRUE(Shows(frame, 500, 200, 8, 2, 0x00FF00));
	EXPECT_TRUE(Shows(frame, 396, 250, 8, 8, 0x000000)) << "a line follows the pointer's path";

	Command(sceneSource, SceneDrawClear, 0);
	EXPECT_TRUE(SoonShows(300, 196, 8, 8, 0x000000))
	    << "the clear command left the line";
}

TEST_F(SceneDrawingTest, PenRectangleAndColoursFollowTheCommands)
{
	Command(sceneSource, SceneDrawColour, 0xFF0000);         // blue, as 0xBBGGRR
	Draw(sceneSource, {{100, 500}, {200, 500}, {200, 600}}); // the default tool is the pen
	Command(sceneSource, SceneDrawTool, 3);
	Command(sceneSource, SceneDrawColour, 0x0000FF); // red
	Draw(sceneSource, {{700, 100}, {900, 300}, {1100, 400}});
	Command(sceneSource, SceneDrawCanvasReset, 0); // strokes stay
	CanvasFrame frame = CaptureFreshCanvas();
	EXPECT_TRUE(Shows(frame, 150, 500, 8, 2, 0x0000FF));
	EXPECT_TRUE(Shows(frame, 200, 550, 2, 8, 0x0000FF)) << "the pen bends with the pointer";
	EXPECT_TRUE(Shows(frame, 900, 100, 8, 2, 0xFF0000));
	EXPECT_TRUE(Shows(frame, 1100, 250, 2, 8, 0xFF0000));
	EXPECT_TRUE(Shows(frame, 880, 280, 16, 16, 0x000000)) << "a rectangle is an outline";

	Command(sceneSource, SceneDrawTool, 0); // no tool: the mouse draws nothing
	Draw(sceneSource, {{100, 680}, {600, 680}});
	EXPECT_TRUE(SoonShows(300, 676, 8, 8, 0x000000));
}

TEST_F(SceneDrawingTest, ASceneWithoutTheFilterTakesTheCallsHarmlessly)
{
	obs_source_filter_remove(sceneSource, filter);
	Command(sceneSource, SceneDrawTool, 1);
	Draw(sceneSource, {{100, 100}, {300, 100}});
	EXPECT_TRUE(SoonShows(150, 96, 8, 8, 0x000000));
	obs_source_filter_add(sceneSource, filter);
}

} // namespace
