#pragma once

#include "BeautyBundle.h"

// What one render needs of an item; effects that the item's bundle lacks stay at zero.
struct BeautyLevels {
	float blur = 0.0f;                    // "blur_level", 0..6
	float color = 0.0f;                   // "color_level", 0..2
	float red = 0.0f;                     // "red_level", 0..2
	float sharpen = 0.0f;                 // "sharpen", 0..1
	float filterLevel = 1.0f;             // "filter_level", 0..1
	bool skinDetect = true;               // "skin_detect": smooth skin only
	bool heavyBlur = false;               // "heavy_blur": a wider smoothing reach
	int blurType = 2;                     // "blur_type": 0 clear, 1 heavy, 2 fine
	const BeautyPreset *preset = nullptr; // "filter_name"; null: no colour look
};

// One face-beauty item: its bundle and the parameters set on it.
class BeautyItem
{
public:
	explicit BeautyItem(BeautyBundle bundle);
	BeautyItem(const BeautyItem &) = delete;
	BeautyItem &operator=(const BeautyItem &) = delete;

	// Unknown names are kept by the engine but change nothing here.
	void SetNumber(const char *name, double value);
	// False when the text names a preset that the bundle does not have.
	bool SetText(const char *name, const char *value);

	BeautyLevels Levels() const;

private:
	BeautyBundle bundle;
	BeautyLevels levels;
};
