#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

struct BeautyGlContext;
struct obs_data;
struct obs_properties;
struct obs_source;
struct obs_source_frame;

// "glowskin_filter": face beauty on the frames of an async video source (a camera),
// through the glowskin library. Each filter has its own beauty handle and GL context;
// when the library does not start, frames pass through untouched. libobs hands the filter
// every frame of its camera, shown or not: frames of a camera that nothing shows pass
// through untouched too, so a hidden camera's beauty costs nothing. Settings: the integers
// "blur_level", "color_level", "red_level", "sharpen" and "filter_level" (0..100) and the
// colour look "filter_name".
class GlowskinFilter
{
public:
	static void Register();

private:
	GlowskinFilter(obs_data *settings, obs_source *filter);
	~GlowskinFilter();
	GlowskinFilter(const GlowskinFilter &) = delete;
	GlowskinFilter &operator=(const GlowskinFilter &) = delete;

	void Update(obs_data *settings);
	obs_source_frame *Filter(obs_source_frame *frame);
	void ApplySettings();
	bool Beautify(obs_source_frame *frame);
	bool BeautifyPacked(obs_source_frame *frame, int format);
	bool BeautifyPlanar(obs_source_frame *frame);

	static const char *GetName(void *typeData);
	static void *Create(obs_data *settings, obs_source *source);
	static void Destroy(void *data);
	static void UpdateSettings(void *data, obs_data *settings);
	static void GetDefaults(obs_data *settings);
	static obs_properties *GetProperties(void *data);
	static obs_source_frame *FilterVideo(void *data, obs_source_frame *frame);

	obs_source *filter;
	void *handle = nullptr;
	BeautyGlContext *context = nullptr;

	// Written by Update (any thread), applied by the frame thread before its next frame.
	std::atomic<int> levels[5];
	std::atomic<int> preset{0};
	std::atomic<bool> changed{true};

	// The frame thread's own: the last frame's shape, and whole-frame buffers kept
	// between frames (they grow only when the frame does).
	uint32_t lastWidth = 0, lastHeight = 0;
	int lastFormat = -1;
	std::vector<uint8_t> input;
	std::vector<uint8_t> output;
};
