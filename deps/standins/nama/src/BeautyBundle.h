#pragma once

#include <string>
#include <vector>

enum class BeautyEffect { Smooth, Whiten, Rosy, Sharpen, Filter };

// A colour look: contrast around mid-grey, saturation against luma, a lift of the shadows
// and a gain per channel, in that order.
struct BeautyPreset {
	std::string name;
	float saturation = 1.0f;
	float contrast = 1.0f;
	float lift = 0.0f;
	float gain[3] = {1.0f, 1.0f, 1.0f};
};

// The beauty bundle: a small text file that names the item, the effects it renders and
// its colour presets.
//
//   glowskin-bundle 1
//   item face_beautification
//   effects smooth whiten rosy sharpen filter
//   preset <name> <saturation> <contrast> <lift> <gain r> <gain g> <gain b>
//
// '#' starts a comment line. The first other line must be the format line.
class BeautyBundle
{
public:
	// False with the reason in `error` when the bytes are not a bundle of this format.
	bool Parse(const char *data, size_t size, std::string &error);

	const std::string &ItemName() const { return itemName; }
	bool HasEffect(BeautyEffect effect) const;
	// Null when the bundle has no preset of that name.
	const BeautyPreset *FindPreset(const char *name) const;

private:
	bool ParseLine(const std::vector<std::string> &words, std::string &error);

	std::string itemName;
	unsigned effects = 0;
	std::vector<BeautyPreset> presets;
};
