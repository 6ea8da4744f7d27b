#include "BasicPreview.h"
#include "OBSApp.h"
#include "PreviewFixture.h"

namespace
{

// Default snapping: 10 display pixels, 20 canvas units at scale 0.5.
class PreviewSnappingTest : public PreviewFixture
{
protected:
	// A 100 x 100 item at (200, 500), selected and dragged by its middle so that its
	// top-left corner would land at (x, 500).
	static float DraggedLeftEdge(obs_sceneitem_t *item, float x,
				     Qt::KeyboardModifiers modifiers = Qt::NoModifier)
	{
		vec2 at;
		vec2_set(&at, 200, 500);
		obs_sceneitem_set_pos(item, &at);
		obs_sceneitem_select(item, true);
		Drag(250, 550, x + 50, 550, modifiers);
		return Pos(item).x;
	}
};

TEST_F(PreviewSnappingTest, ADraggedEdgeSnapsToTheCanvasWithinTheDistanceUnlessCtrlIsHeld)
{
	struct Case {
		float leftEdge;
		Qt::KeyboardModifiers modifiers;
		float expected;
	};
	const Case cases[] = {
	    {15, Qt::NoModifier, 0},       // left edge 15 units away
	    {25, Qt::NoModifier, 25},      // beyond the distance
	    {-15, Qt::NoModifier, 0},      // past the edge
	    {15, Qt::ControlModifier, 15}, // Ctrl: no snapping
	    {1805, Qt::NoModifier, 1820},  // right edge 15 units from 1920
	    {1795, Qt::NoModifier, 1795},  // right edge 25 units away
	    {905, Qt::NoModifier, 905},    // centre snapping is off by default
	};
	obs_sceneitem_t *item = AddSolid("Box", 200, 500, 100, 100);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.leftEdge);
		EXPECT_EQ(DraggedLeftEdge(item, c.leftEdge, c.modifiers), c.expected);
	}
}

TEST_F(PreviewSnappingTest, TheSettingsSwitchSnappingOffOrToTheCentre)
{
	config_t *config = App()->GetGlobalConfig();
	obs_sceneitem_t *item = AddSolid("Box", 200, 500, 100, 100);

	config_set_bool(config, "BasicWindow", "SnappingEnabled", false);
	EXPECT_EQ(DraggedLeftEdge(item, 15), 15.0f);
	config_set_bool(config, "BasicWindow", "SnappingEnabled", true);

	config_set_bool(config, "BasicWindow", "ScreenSnapping", false);
	config_set_bool(config, "BasicWindow", "CenterSnapping", true);
	EXPECT_EQ(DraggedLeftEdge(item, 15), 15.0f);
	// Centre at 965: pulled onto the canvas's centre line at 960.
	EXPECT_EQ(DraggedLeftEdge(item, 915), 910.0f);

	config_set_double(config, "BasicWindow", "SnapDistance", 40.0);
	config_set_bool(config, "BasicWindow", "ScreenSnapping", true);
	config_set_bool(config, "BasicWindow", "CenterSnapping", false);
	EXPECT_EQ(DraggedLeftEdge(item, 70), 0.0f);
}

TEST_F(PreviewSnappingTest, AnItemAsWideAsTheCanvasSnapsLeftAndNeverToTheCentre)
{
	config_set_bool(App()->GetGlobalConfig(), "BasicWindow", "CenterSnapping", true);
	obs_sceneitem_t *wide = AddSolid("Wide", 8, 300, 1904, 100);
	obs_sceneitem_select(wide, true);
	// Left edge at 10 and right edge at 1914: both within reach, the left edge wins.
	Drag(900, 350, 902, 350);
	EXPECT_EQ(Pos(wide).x, 0.0f);
}

TEST_F(PreviewSnappingTest, ItemEdgesSnapOnlyWhenTheItemsOverlapAcrossTheMove)
{
	AddSolid("Other", 400, 100, 100, 100);
	obs_sceneitem_t *moved = AddSolid("Moved", 100, 150, 100, 100);
	obs_sceneitem_select(moved, true);
	// Right edge to 390, 10 short of the other's left edge, overlapping it vertically.
	Drag(150, 200, 340, 200);
	EXPECT_EQ(Pos(moved).x, 300.0f);

	// The same move 300 units lower: no overlap, no snap.
	vec2 at;
	vec2_set(&at, 100, 450);
	obs_sceneitem_set_pos(moved, &at);
	Drag(150, 500, 340, 500);
	EXPECT_EQ(Pos(moved).x, 290.0f);
}

TEST_F(PreviewSnappingTest, ACanvasSnapOnAnAxisWinsOverItemEdges)
{
	config_t *config = App()->GetGlobalConfig();
	AddSolid("Other", -70, 100, 100, 100); // its right edge at 30
	obs_sceneitem_t *moved = AddSolid("Moved", 200, 150, 100, 100);
	obs_sceneitem_select(moved, true);
	// Left edge to 15: the canvas edge at 0 wins over the other's right edge at 30.
	Drag(250, 200, 65, 200);
	EXPECT_EQ(Pos(moved).x, 0.0f);

	config_set_bool(config, "BasicWindow", "ScreenSnapping", false);
	vec2 at;
	vec2_set(&at, 200, 150);
	obs_sceneitem_set_pos(moved, &at);
	Drag(250, 200, 65, 200);
	EXPECT_EQ(Pos(moved).x, 30.0f);
}

} // namespace
