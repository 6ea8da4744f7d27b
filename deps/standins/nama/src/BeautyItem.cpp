/*
 * Keeps the parameters set on one beauty item and works out which of them take effect. Setters
 * match parameters by name and store values in a limited range; reading the levels then switches
 * off what the bundle does not offer. The chosen preset points into the item's own bundle, so the
 * levels handed out must not outlive the item.
 */
#include "BeautyItem.h"

#include <algorithm>
#include <cstring>

namespace
{

float Clamped(double value, float high)
{
	return std::clamp(static_cast<float>(value), 0.0f, high);
}

} // namespace

BeautyItem::BeautyItem(BeautyBundle bundleIn) : bundle(std::move(bundleIn))
{
	// Looked up in the member, not in the moved-from parameter. Without an "origin" preset this
	// stays null, meaning no colour look.
	levels.preset = bundle.FindPreset("origin");
}

// Out-of-range values are clamped, so a blur_level of 7.5 becomes 6. blur_type is cut to a whole
// number and held to 0..2 because the renderer uses it as an array index.
void BeautyItem::SetNumber(const char *name, double value)
{
	if (std::strcmp(name, "blur_level") == 0)
		levels.blur = Clamped(value, 6.0f);
	else if (std::strcmp(name, "color_level") == 0)
		levels.color = Clamped(value, 2.0f);
	else if (std::strcmp(name, "red_level") == 0)
		levels.red = Clamped(value, 2.0f);
	else if (std::strcmp(name, "sharpen") == 0)
		levels.sharpen = Clamped(value, 1.0f);
	else if (std::strcmp(name, "filter_level") == 0)
		levels.filterLevel = Clamped(value, 1.0f);
	else if (std::strcmp(name, "skin_detect") == 0)
		levels.skinDetect = value != 0.0;
	else if (std::strcmp(name, "heavy_blur") == 0)
		levels.heavyBlur = value != 0.0;
	else if (std::strcmp(name, "blur_type") == 0)
		levels.blurType = std::clamp(static_cast<int>(value), 0, 2);
}

bool BeautyItem::SetText(const char *name, const char *value)
{
	if (std::strcmp(name, "filter_name") != 0)
		return true;
	const BeautyPreset *preset = bundle.FindPreset(value);
	// On failure the earlier preset stays in force.
	if (!preset)
		return false;
	levels.preset = preset;
	return true;
}

BeautyLevels BeautyItem::Levels() const
{
	// Masking works on a copy, so the stored values remain as they were set.
	BeautyLevels effective = levels;
	if (!bundle.HasEffect(BeautyEffect::Smooth))
		effective.blur = 0.0f;
	if (!bundle.HasEffect(BeautyEffect::Whiten))
		effective.color = 0.0f;
	if (!bundle.HasEffect(BeautyEffect::Rosy))
		effective.red = 0.0f;
	if (!bundle.HasEffect(BeautyEffect::Sharpen))
		effective.sharpen = 0.0f;
	if (!bundle.HasEffect(BeautyEffect::Filter))
		effective.preset = nullptr;
	return effective;
}
