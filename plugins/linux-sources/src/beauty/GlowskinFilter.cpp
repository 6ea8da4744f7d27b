/*
 * Runs each shown camera frame through the glowskin engine and writes the result back into the
 * same frame. Update stores settings in atomics from any thread, and Filter hands them to the
 * engine on the graphics thread before the next frame it processes. Beautify then picks a path by
 * pixel format: four-byte RGB goes in directly, while the YUV formats go through a tightly packed
 * I420 copy. Formats outside both groups, and frames the engine refuses, are returned as they
 * came.
 */
#include "GlowskinFilter.h"

#include "SourceKinds.h"
#include "glowskin.h"

#include <obs-module.h>

#include <cstring>

namespace
{

// Saved scenes refer to the filter by this id, so changing it would stop them from finding it.
const char *const filterId = "glowskin_filter";

// The settings of the five levels, in the library's parameter order (types 1 to 5).
const char *const levelKeys[5] = {"blur_level", "color_level", "red_level", "sharpen",
				  "filter_level"};
const char *const levelNames[5] = {"Smoothing", "Whitening", "Rosiness", "Sharpening",
				   "Colour look strength"};
// Same order as levelKeys; GetDefaults pairs the two by index.
const int levelDefaults[5] = {70, 30, 20, 20, 50};

// The colour looks of the beauty bundle; the list entry's name and value are both the
// look's name, and the face-beauty panel turns the name into its caption.
const char *const presets[] = {"origin", "natural", "beautiful", "fresh",      "nostalgia",
			       "fade",   "cool",    "grey",      "personality"};
const int presetCount = int(sizeof(presets) / sizeof(*presets));

// Position of a look in presets, or -1 for a null or unknown name. The match is exact, including
// case.
int PresetIndex(const char *name)
{
	for (int i = 0; i < presetCount; ++i) {
		if (name && std::strcmp(name, presets[i]) == 0)
			return i;
	}
	return -1;
}

// Bytes of a tightly packed I420 frame. Chroma sides round up, so odd sizes keep their last column
// and row: 5x3 has 15 luma bytes and two chroma planes of 3x2, 27 in all.
size_t I420Size(uint32_t width, uint32_t height)
{
	const size_t chroma = size_t((width + 1) / 2) * ((height + 1) / 2);
	return size_t(width) * height + 2 * chroma;
}

// Plane pointers and strides of a whole I420 frame with rows back to back.
void SplitI420(uint8_t *bytes, uint32_t width, uint32_t height, uint8_t *planes[3], int strides[3])
{
	const int chromaWidth = int((width + 1) / 2), chromaHeight = int((height + 1) / 2);
	planes[0] = bytes;
	// For a 5x3 frame the planes start at bytes 0, 15 and 21. The chroma rounding must match
	// I420Size, or the last plane would run past the buffer.
	planes[1] = bytes + size_t(width) * height;
	planes[2] = planes[1] + size_t(chromaWidth) * chromaHeight;
	strides[0] = int(width);
	strides[1] = strides[2] = chromaWidth;
}

// Formats that BeautifyPlanar may receive. All but I420 are passed to the library's converters as
// libobs format numbers, so a format added here needs a conversion in both directions.
bool ConvertedThroughI420(video_format format)
{
	switch (format) {
	case VIDEO_FORMAT_I420:
	case VIDEO_FORMAT_NV12:
	case VIDEO_FORMAT_YVYU:
	case VIDEO_FORMAT_YUY2:
	case VIDEO_FORMAT_UYVY:
	case VIDEO_FORMAT_Y800:
	case VIDEO_FORMAT_I444:
		return true;
	default:
		return false;
	}
}

} // namespace

void GlowskinFilter::Register()
{
	obs_source_info info = {};
	info.id = filterId;
	info.type = OBS_SOURCE_TYPE_FILTER;
	// The async video flags make libobs call filter_video with the raw frame before it is uploaded
	// as a texture.
	info.output_flags = OBS_SOURCE_VIDEO | OBS_SOURCE_ASYNC;
	info.get_name = GetName;
	info.create = Create;
	info.destroy = Destroy;
	info.update = UpdateSettings;
	info.get_defaults = GetDefaults;
	info.get_properties = GetProperties;
	info.filter_video = FilterVideo;
	obs_register_source(&info);
}

GlowskinFilter::GlowskinFilter(obs_data *settings, obs_source *filter) : filter(filter)
{
	// The atomics in the array have no initialiser in the class, so they get a value here before
	// anything reads them.
	for (std::atomic<int> &level : levels)
		level = 0;
	context = SkinwellOpenglInit();
	// The engine is started only when there is a GL context. A null handle is what Filter tests to
	// let frames through.
	handle = context ? SkinwellBeautyInit() : nullptr;
	if (!handle)
		blog(LOG_WARNING, "[glowskin_filter]: the beauty library did not start; frames "
				  "pass through");
	Update(settings);
}

GlowskinFilter::~GlowskinFilter()
{
	// The context first: the engine releases its GL objects in it before it goes.
	SkinwellOpenglUninit(context);
	SkinwellBeautyUninit(handle);
}

// Stores the settings without touching the engine, which only the graphics thread configures. An
// unknown look leaves the previous one in force, while the levels still change.
void GlowskinFilter::Update(obs_data *settings)
{
	for (int i = 0; i < 5; ++i)
		levels[i] = int(obs_data_get_int(settings, levelKeys[i]));
	const char *name = obs_data_get_string(settings, "filter_name");
	const int index = PresetIndex(name);
	if (index < 0)
		blog(LOG_WARNING, "[glowskin_filter]: unknown colour look '%s'", name);
	else
		preset = index;
	// Set last, so that a frame thread which sees the flag also sees the new values.
	changed = true;
}

// The graphics thread.
void GlowskinFilter::ApplySettings()
{
	// The flag is cleared before the values are read. An Update that lands in between sets it
	// again, and the next processed frame applies the settings once more, so no change is lost.
	if (!changed.exchange(false))
		return;
	// The parameter number is the index added to the first one, so reordering levelKeys would send
	// levels to the wrong parameters.
	for (int i = 0; i < 5; ++i)
		SkinwellBeautySetparam(handle, GLOWSKIN_PARAM_BLUR + i, levels[i]);
	SkinwellBeautySetfilter(handle, presets[preset]);
}

// The graphics thread, with the frame the source is about to show.
obs_source_frame *GlowskinFilter::Filter(obs_source_frame *frame)
{
	if (!handle || !frame || frame->width == 0 || frame->height == 0)
		return frame;
	// A frame no display or output shows is not worth the render.
	obs_source_t *camera = obs_filter_get_parent(filter);
	if (!camera || !obs_source_showing(camera))
		return frame;
	// Comes after the showing test, so changes made while the camera is hidden stay pending until
	// its next shown frame.
	ApplySettings();
	if (frame->width != lastWidth || frame->height != lastHeight ||
	    int(frame->format) != lastFormat) {
		// The engine is told of a new size or format before it gets such a frame. A lastFormat of
		// -1 means no frame has been processed yet, so there is nothing to change from.
		if (lastFormat >= 0)
			SkinwellBeautyChange(handle);
		lastWidth = frame->width;
		lastHeight = frame->height;
		lastFormat = int(frame->format);
	}
	// The result is not needed here: the frame is returned whether or not it was beautified.
	Beautify(frame);
	return frame;
}

bool GlowskinFilter::Beautify(obs_source_frame *frame)
{
	switch (frame->format) {
	case VIDEO_FORMAT_RGBA:
		return BeautifyPacked(frame, GLOWSKIN_FORMAT_RGBA);
	case VIDEO_FORMAT_BGRA:
	case VIDEO_FORMAT_BGRX: // the engine writes the unused byte as alpha
		return BeautifyPacked(frame, GLOWSKIN_FORMAT_BGRA);
	default:
		return ConvertedThroughI420(frame->format) && BeautifyPlanar(frame);
	}
}

bool GlowskinFilter::BeautifyPacked(obs_source_frame *frame, int format)
{
	// The engine gets rows back to back, while the frame's linesize may include padding. A 1280
	// pixel row is 5120 bytes here even if the frame's rows are further apart.
	const size_t row = size_t(frame->width) * 4;
	input.resize(row * frame->height);
	output.resize(row * frame->height);
	for (uint32_t y = 0; y < frame->height; ++y)
		std::memcpy(input.data() + y * row, frame->data[0] + y * size_t(frame->linesize[0]),
			    row);
	// The engine writes to a separate buffer, so a failure leaves the frame's pixels as they were.
	if (SkinwellBeauty(handle, context, input.data(), format, output.data(), format,
			   int(frame->width), int(frame->height)) != 0)
		return false;
	for (uint32_t y = 0; y < frame->height; ++y)
		std::memcpy(frame->data[0] + y * size_t(frame->linesize[0]),
			    output.data() + y * row, row);
	return true;
}

// Any planar or packed YUV frame goes to a whole I420 frame and back.
bool GlowskinFilter::BeautifyPlanar(obs_source_frame *frame)
{
	const int width = int(frame->width), height = int(frame->height);
	input.resize(I420Size(frame->width, frame->height));
	output.resize(input.size());
	uint8_t *in[3], *out[3];
	int inStrides[3], outStrides[3];
	SplitI420(input.data(), frame->width, frame->height, in, inStrides);
	SplitI420(output.data(), frame->width, frame->height, out, outStrides);
	const uint8_t *frameSource[3] = {frame->data[0], frame->data[1], frame->data[2]};
	uint8_t *frameTarget[3] = {frame->data[0], frame->data[1], frame->data[2]};
	const int frameStrides[3] = {int(frame->linesize[0]), int(frame->linesize[1]),
				     int(frame->linesize[2])};

	// I420 needs no conversion, only the removal of row padding, so it is copied plane by plane.
	if (frame->format == VIDEO_FORMAT_I420) {
		for (int plane = 0; plane < 3; ++plane) {
			// Chroma planes have half the rows, rounded up: a height of 3 gives 2. The copied
			// width is the packed stride, never the frame's linesize.
			const int rows = plane ? (height + 1) / 2 : height;
			for (int y = 0; y < rows; ++y)
				std::memcpy(in[plane] + size_t(y) * inStrides[plane],
					    frameSource[plane] + size_t(y) * frameStrides[plane],
					    size_t(inStrides[plane]));
		}
	} else if (SkinwellToI420(frameSource, frameStrides, int(frame->format), in, inStrides,
				  width, height) != 0) {
		return false;
	}
	if (SkinwellBeauty(handle, context, input.data(), GLOWSKIN_FORMAT_I420, output.data(),
			   GLOWSKIN_FORMAT_I420, width, height) != 0)
		return false;
	// Other formats are converted straight back into the frame's own planes, using its own
	// strides.
	if (frame->format != VIDEO_FORMAT_I420)
		return SkinwellFromI420(out, outStrides, frameTarget, frameStrides,
					int(frame->format), width, height) == 0;
	for (int plane = 0; plane < 3; ++plane) {
		const int rows = plane ? (height + 1) / 2 : height;
		for (int y = 0; y < rows; ++y)
			std::memcpy(frameTarget[plane] + size_t(y) * frameStrides[plane],
				    out[plane] + size_t(y) * outStrides[plane],
				    size_t(outStrides[plane]));
	}
	return true;
}

const char *GlowskinFilter::GetName(void *)
{
	return "Face Beauty";
}

void *GlowskinFilter::Create(obs_data *settings, obs_source *source)
{
	return new GlowskinFilter(settings, source);
}

void GlowskinFilter::Destroy(void *data)
{
	delete static_cast<GlowskinFilter *>(data);
}

void GlowskinFilter::UpdateSettings(void *data, obs_data *settings)
{
	static_cast<GlowskinFilter *>(data)->Update(settings);
}

void GlowskinFilter::GetDefaults(obs_data *settings)
{
	for (int i = 0; i < 5; ++i)
		obs_data_set_default_int(settings, levelKeys[i], levelDefaults[i]);
	obs_data_set_default_string(settings, "filter_name", presets[0]);
}

obs_properties *GlowskinFilter::GetProperties(void *)
{
	obs_properties_t *properties = obs_properties_create();
	// Stops at four because the fifth level is the strength of the colour look, and its slider is
	// added below the list of looks.
	for (int i = 0; i < 4; ++i)
		obs_properties_add_int_slider(properties, levelKeys[i], levelNames[i], 0, 100, 1);
	obs_property_t *list = obs_properties_add_list(
	    properties, "filter_name", "Colour look", OBS_COMBO_TYPE_LIST, OBS_COMBO_FORMAT_STRING);
	for (const char *preset : presets)
		obs_property_list_add_string(list, preset, preset);
	obs_properties_add_int_slider(properties, levelKeys[4], levelNames[4], 0, 100, 1);
	return properties;
}

obs_source_frame *GlowskinFilter::FilterVideo(void *data, obs_source_frame *frame)
{
	return static_cast<GlowskinFilter *>(data)->Filter(frame);
}

void RegisterGlowskinFilter()
{
	GlowskinFilter::Register();
}
