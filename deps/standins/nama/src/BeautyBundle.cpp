/*
 * Reads a bundle's text line by line into an item name, a bit set of effects and a list of colour
 * presets, then answers lookups on them. Parsing starts from an empty bundle, demands the format
 * line before other content, and passes each later line to a keyword check that stores it or stops
 * with a reason. Presets are handed out as pointers into the bundle's own list, so they end with
 * the next parse or with the bundle.
 */
#include "BeautyBundle.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace
{

// The order must match BeautyEffect: ParseLine uses the index as the bit that EffectBit tests, so
// "rosy" at index 2 sets the value 4.
const char *const effectNames[] = {"smooth", "whiten", "rosy", "sharpen", "filter"};

unsigned EffectBit(BeautyEffect effect)
{
	return 1u << static_cast<unsigned>(effect);
}

// Succeeds only when strtof consumes the whole text, so "1.5x" and an empty string fail.
bool ParseFloat(const std::string &text, float &value)
{
	char *end = nullptr;
	value = std::strtof(text.c_str(), &end);
	return end && *end == '\0' && end != text.c_str();
}

} // namespace

bool BeautyBundle::Parse(const char *data, size_t size, std::string &error)
{
	*this = BeautyBundle();
	std::istringstream stream(std::string(data, size));
	std::string line;
	bool sawFormat = false;
	while (std::getline(stream, line)) {
		std::istringstream lineStream(line);
		std::vector<std::string> words;
		for (std::string word; lineStream >> word;)
			words.push_back(word);
		if (words.empty() || words[0][0] == '#')
			continue;
		if (!sawFormat) {
			if (words.size() != 2 || words[0] != "glowskin-bundle" || words[1] != "1") {
				error = "not a glowskin bundle";
				return false;
			}
			sawFormat = true;
			continue;
		}
		if (!ParseLine(words, error))
			return false;
	}
	if (!sawFormat || itemName.empty()) {
		error = sawFormat ? "bundle names no item" : "not a glowskin bundle";
		return false;
	}
	return true;
}

bool BeautyBundle::ParseLine(const std::vector<std::string> &words, std::string &error)
{
	const std::string &key = words[0];
	if (key == "item" && words.size() == 2) {
		itemName = words[1];
		return true;
	}
	if (key == "effects") {
		// Bits are only added, so several effects lines build up one set.
		for (size_t i = 1; i < words.size(); ++i) {
			bool known = false;
			for (unsigned e = 0; e < sizeof(effectNames) / sizeof(*effectNames); ++e) {
				if (words[i] == effectNames[e]) {
					effects |= 1u << e;
					known = true;
				}
			}
			if (!known) {
				error = "unknown effect " + words[i];
				return false;
			}
		}
		return true;
	}
	// Eight words are the key, the name and six numbers, stored in the order of the fields array.
	if (key == "preset" && words.size() == 8) {
		BeautyPreset preset;
		preset.name = words[1];
		float *fields[] = {&preset.saturation, &preset.contrast, &preset.lift,
				   &preset.gain[0],    &preset.gain[1],  &preset.gain[2]};
		for (int i = 0; i < 6; ++i) {
			if (!ParseFloat(words[2 + i], *fields[i])) {
				error = "bad number in preset " + preset.name;
				return false;
			}
		}
		presets.push_back(preset);
		return true;
	}
	error = "bad line: " + key;
	return false;
}

bool BeautyBundle::HasEffect(BeautyEffect effect) const
{
	return (effects & EffectBit(effect)) != 0;
}

const BeautyPreset *BeautyBundle::FindPreset(const char *name) const
{
	// With duplicate names the first preset wins; a null name matches nothing.
	for (const BeautyPreset &preset : presets) {
		if (name && preset.name == name)
			return &preset;
	}
	return nullptr;
}
