/*
 * Places the pictures of a mix on its canvas, one rectangle for each. MixLayoutRects picks the
 * arithmetic by mode and works in doubles; Rect cuts the results to whole pixels.
 */
#include "RtcMixLayout.h"

#include <cstddef>

MixLayoutMode MixModeOfStageView(int layoutId)
{
	for (const StageViewMix &entry : stageViewMixes)
		if (int(entry.view) == layoutId)
			return entry.mix;
	return MixLayoutMode::MainOnly;
}

namespace
{

MixRect Rect(double left, double top, double width, double height, int zOrder)
{
	MixRect rect;
	// Right and bottom are cut from the full sums, so neighbours in a row meet: at a width of
	// 426.67 one tile ends and the next starts at 426.
	rect.left = int(left);
	rect.top = int(top);
	rect.right = int(left + width);
	rect.bottom = int(top + height);
	rect.zOrder = zOrder;
	return rect;
}

std::vector<MixRect> Grid(int count, double W, double H)
{
	int columns = 1;
	// Five pictures on 1280x720 give 3 columns and 2 rows of 426.67 by 240, a margin of 120, and a
	// last row of two moved 213.33 to the right.
	while (columns * columns < count)
		++columns;
	const int rows = (count + columns - 1) / columns;
	const double w = W / columns, h = w * H / W;
	const double margin = (H - rows * h) / 2;
	const int lastRowCount = count % columns;
	std::vector<MixRect> rects;
	for (int i = 0; i < count; ++i) {
		const int row = i / columns, column = i % columns;
		const bool incompleteLastRow = lastRowCount && row == rows - 1;
		const double offset = incompleteLastRow ? (W - lastRowCount * w) / 2 : 0;
		rects.push_back(Rect(column * w + offset, row * h + margin, w, h, 0));
	}
	return rects;
}

std::vector<MixRect> MainWithStrip(int count, double W, double H)
{
	// Up to 7 pictures, the tiles lie over a full-canvas main picture; from 8 it shrinks to clear
	// two rows, to 853.33 by 480 for 8 on 1280x720.
	const int perRow = count > 13 ? 8 : 6;
	const double tileWidth = W / perRow, tileHeight = H / perRow;
	const int rows = count > 7 ? 2 : 1;
	const double mainHeight = count > 7 ? H - 2 * tileHeight : H;
	const double mainWidth = count > 7 ? mainHeight * W / H : W;
	std::vector<MixRect> rects;
	rects.push_back(Rect((W - mainWidth) / 2, 0, mainWidth, mainHeight, 0));
	for (int i = 1; i < count; ++i) {
		const int k = i - 1;
		rects.push_back(Rect((k % perRow) * W / perRow,
				     H - rows * tileHeight + (k / perRow) * tileHeight, tileWidth,
				     tileHeight, 1));
	}
	return rects;
}

} // namespace

std::vector<MixRect> MixLayoutRects(int mode, int count, int width, int height)
{
	if (count <= 0 || width <= 0 || height <= 0)
		return {};
	const double W = width, H = height;
	switch (MixLayoutMode(mode)) {
	case MixLayoutMode::MainOnly: {
		// The others keep a 1x1 rectangle, so there is still one entry per picture.
		std::vector<MixRect> rects(size_t(count), Rect(0, 0, 1, 1, 0));
		rects[0] = Rect(0, 0, W, H, 0);
		return rects;
	}
	case MixLayoutMode::Grid:
		return Grid(count, W, H);
	case MixLayoutMode::MainWithStrip:
		return MainWithStrip(count, W, H);
	}
	return {};
}
