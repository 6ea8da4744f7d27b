#pragma once

#include <cstdint>

// Fits a base canvas into a window keeping its aspect ratio: the canvas's top-left corner
// in the window and the scale it is drawn at.
void FitScaleAndCenter(int32_t baseCX, int32_t baseCY, int32_t windowCX, int32_t windowCY,
		       int32_t &x, int32_t &y, float &scale);

// The top-left corner that centres the base canvas drawn at scale in the window.
void CenterOffsetAtScale(int32_t baseCX, int32_t baseCY, int32_t windowCX, int32_t windowCY,
			 int32_t &x, int32_t &y, float scale);
