#include "PreviewGeometry.h"

void FitScaleAndCenter(int32_t baseCX, int32_t baseCY, int32_t windowCX, int32_t windowCY,
		       int32_t &x, int32_t &y, float &scale)
{
	// A canvas or window without area (a minimised preview) has nothing to fit; the
	// divisions below would turn into undefined conversions of infinities.
	if (baseCX <= 0 || baseCY <= 0 || windowCX <= 0 || windowCY <= 0) {
		x = 0;
		y = 0;
		scale = 1.0f;
		return;
	}
	double baseAspect = double(baseCX) / double(baseCY);
	double windowAspect = double(windowCX) / double(windowCY);
	int32_t newCX;
	int32_t newCY;
	if (windowAspect > baseAspect) {
		scale = float(windowCY) / float(baseCY);
		newCX = int32_t(double(windowCY) * baseAspect);
		newCY = windowCY;
	} else {
		scale = float(windowCX) / float(baseCX);
		newCX = windowCX;
		newCY = int32_t(double(windowCX) / baseAspect);
	}
	x = windowCX / 2 - newCX / 2;
	y = windowCY / 2 - newCY / 2;
}

void CenterOffsetAtScale(int32_t baseCX, int32_t baseCY, int32_t windowCX, int32_t windowCY,
			 int32_t &x, int32_t &y, float scale)
{
	x = int32_t((float(windowCX) - float(baseCX) * scale) * 0.5f);
	y = int32_t((float(windowCY) - float(baseCY) * scale) * 0.5f);
}
