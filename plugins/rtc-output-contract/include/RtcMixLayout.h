#pragma once

// The layouts of the room's CDN mix and how they are drawn. The mix layout modes are the
// outputs' own numbers; the stage view's layout ids (the tile containers of the main
// window) are other numbers for other pictures: the one table below maps them.

#include <vector>

enum class MixLayoutMode : int {
	MainOnly = 0,      // the main user over the whole canvas
	Grid = 1,          // every user in a centred grid
	MainWithStrip = 2, // the main user with the others in one or two strips below
};

enum class StageViewLayout : int {
	Strip = 0, // the preview with a strip of tiles (the stage dialog's "master" layout)
	Grid = 2,  // the tiles in a grid (its "multi" layout)
};

// The system settings' choice of the mixed stream, as it is stored ("Output" / "MixLayout")
// and handed to the engine's SetMixLayoutMode: the mix modes themselves. Its "master" is 2,
// where the stage dialog's "master" layout is the view id 0.
enum class MixStreamChoice : int {
	Single = int(MixLayoutMode::MainOnly),
	Multiple = int(MixLayoutMode::Grid),
	Master = int(MixLayoutMode::MainWithStrip),
};

struct StageViewMix {
	StageViewLayout view;
	MixLayoutMode mix;
};

// The mix that shows what a stage view layout shows.
constexpr StageViewMix stageViewMixes[] = {
    {StageViewLayout::Strip, MixLayoutMode::MainWithStrip},
    {StageViewLayout::Grid, MixLayoutMode::Grid},
};

// The mix of a stage view layout id; MainOnly for an id that is no stage view layout.
MixLayoutMode MixModeOfStageView(int layoutId);

// One user's place in the mix, in canvas pixels (truncated), in the list's order.
struct MixRect {
	int left = 0, top = 0, right = 0, bottom = 0;
	int zOrder = 0;
	int Width() const { return right - left; }
	int Height() const { return bottom - top; }
};

// The places of count users on a width x height canvas, user 0 the main user. Mode 0: the
// main user fills the canvas, every other user is one pixel at the corner. Mode 1: a
// centred grid. Mode 2: the main user at the top with the others in a strip (two rows from
// eight users on). Any other mode places nobody.
std::vector<MixRect> MixLayoutRects(int mode, int count, int width, int height);
