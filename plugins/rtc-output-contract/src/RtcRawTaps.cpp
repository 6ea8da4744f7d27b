/*
 * Passes converted canvas video and mixed audio from libobs's raw callbacks to one sink per tap.
 * Installing first removes the old callback, then sets the fields, then registers the new one. The
 * mutex orders set-up and removal only: OnFrame and OnAudio read the fields without it, so those
 * must not change while a callback is registered.
 */
#include "RtcRawTaps.h"

#include <obs.h>

#include <cstring>

video_scale_info CanvasConversion(video_format format, uint32_t width, uint32_t height)
{
	// Zeroed first, so range and colour space stay at libobs's default values when there is no
	// video to ask about.
	obs_video_info ovi = {};
	obs_get_video_info(&ovi);
	video_scale_info conversion = {};
	conversion.format = format;
	conversion.width = width;
	conversion.height = height;
	conversion.range = ovi.range;
	conversion.colorspace = ovi.colorspace;
	return conversion;
}

bool RtcPictureLayout(video_format format, uint32_t width, uint32_t height, int *planeCount,
		      size_t rowBytes[3], uint32_t rows[3])
{
	// Chroma sizes round up, so an odd edge keeps its last column and row: a width of 853 gives
	// 427.
	const size_t halfWidth = (size_t(width) + 1) / 2;
	const uint32_t halfHeight = (height + 1) / 2;
	switch (format) {
	case VIDEO_FORMAT_I420:
		*planeCount = 3;
		rowBytes[0] = width, rows[0] = height;
		rowBytes[1] = rowBytes[2] = halfWidth;
		rows[1] = rows[2] = halfHeight;
		return true;
	case VIDEO_FORMAT_NV12:
		*planeCount = 2;
		rowBytes[0] = width, rows[0] = height;
		// U and V alternate in one plane, two bytes per pair, so a width of 853 needs 854 bytes.
		rowBytes[1] = halfWidth * 2, rows[1] = halfHeight;
		return true;
	case VIDEO_FORMAT_I444:
		*planeCount = 3;
		for (int i = 0; i < 3; ++i)
			rowBytes[i] = width, rows[i] = height;
		return true;
	case VIDEO_FORMAT_YUY2:
	case VIDEO_FORMAT_UYVY:
	case VIDEO_FORMAT_YVYU:
		*planeCount = 1;
		// Two pixels share four bytes, so an odd width is filled up to a whole pair: 853 gives
		// 1708 bytes.
		rowBytes[0] = halfWidth * 4, rows[0] = height;
		return true;
	case VIDEO_FORMAT_RGBA:
	case VIDEO_FORMAT_BGRA:
	case VIDEO_FORMAT_BGRX:
		*planeCount = 1;
		rowBytes[0] = size_t(width) * 4, rows[0] = height;
		return true;
	default:
		return false;
	}
}

// A false result still leaves the earlier tap removed, as removal comes before the format is
// checked.
bool RtcVideoTap::Install(const video_scale_info &conversion, Sink newSink, void *param)
{
	std::lock_guard<std::mutex> lock(mutex);
	RemoveLocked();
	if (!ConfigureLocked(conversion, newSink, param))
		return false;
	// Frames may arrive from here on, so the sink and layout are already in place. libobs keeps
	// this address, so the tap must not move while installed.
	obs_add_raw_video_callback(&conversion, OnFrame, this);
	installed = true;
	return true;
}

bool RtcVideoTap::Configure(const video_scale_info &conversion, Sink newSink, void *param)
{
	std::lock_guard<std::mutex> lock(mutex);
	RemoveLocked();
	return ConfigureLocked(conversion, newSink, param);
}

bool RtcVideoTap::ConfigureLocked(const video_scale_info &conversion, Sink newSink, void *param)
{
	size_t rowBytes[3] = {};
	uint32_t rows[3] = {};
	int count = 0;
	if (!conversion.width || !conversion.height ||
	    !RtcPictureLayout(conversion.format, conversion.width, conversion.height, &count,
			      rowBytes, rows))
		return false;

	// Fields are written only after the checks, so a refused conversion leaves the former layout
	// and sink as they were.
	sink = newSink;
	sinkParam = param;
	width = conversion.width;
	height = conversion.height;
	planeCount = count;
	pictureSize = 0;
	for (int i = 0; i < count; ++i) {
		planes[i].rowBytes = rowBytes[i];
		planes[i].rows = rows[i];
		// For I420 at 1280x720 this adds 921600 and twice 230400, 1382400 bytes.
		pictureSize += rowBytes[i] * rows[i];
	}
	packed.resize(pictureSize);
	return true;
}

// The mutex is held while libobs waits for a frame under way, so a sink that calls this tap's
// locking methods can deadlock.
void RtcVideoTap::Remove()
{
	std::lock_guard<std::mutex> lock(mutex);
	RemoveLocked();
}

void RtcVideoTap::RemoveLocked()
{
	// A tap set by Configure alone has no callback to take back.
	if (!installed)
		return;
	// libobs holds its input lock while it calls us, so after this no frame is in flight.
	obs_remove_raw_video_callback(OnFrame, this);
	installed = false;
}

bool RtcVideoTap::Installed()
{
	std::lock_guard<std::mutex> lock(mutex);
	return installed;
}

// On the media core's video thread.
void RtcVideoTap::OnFrame(void *param, video_data *frame)
{
	auto *tap = static_cast<RtcVideoTap *>(param);
	bool contiguous = true;
	// Each row must have no padding and each plane must start where the last one ended. For I420
	// at 854x480 the second plane takes 102480 bytes, not a multiple of 32, so the third starts 16
	// bytes late and the frame is packed.
	for (int i = 0; i < tap->planeCount && contiguous; ++i) {
		const Plane &plane = tap->planes[i];
		if (frame->linesize[i] != plane.rowBytes)
			contiguous = false;
		else if (i > 0 && frame->data[i] != frame->data[i - 1] +
							tap->planes[i - 1].rowBytes *
							    tap->planes[i - 1].rows)
			contiguous = false;
	}

	// This is either the frame's own memory or the buffer the next packed frame overwrites, so a
	// sink that keeps the picture must copy it.
	const uint8_t *picture = frame->data[0];
	if (!contiguous) {
		uint8_t *out = tap->packed.data();
		for (int i = 0; i < tap->planeCount; ++i) {
			const Plane &plane = tap->planes[i];
			const uint8_t *in = frame->data[i];
			for (uint32_t row = 0; row < plane.rows; ++row) {
				// Copies the picture's bytes only; the input then steps by linesize, past any
				// padding.
				memcpy(out, in, plane.rowBytes);
				out += plane.rowBytes;
				in += frame->linesize[i];
			}
		}
		picture = tap->packed.data();
	}
	// libobs timestamps are in nanoseconds, the sink's in milliseconds.
	tap->sink(tap->sinkParam, picture, tap->pictureSize, tap->width, tap->height,
		  frame->timestamp / 1000000);
}

void RtcAudioTap::Install(const audio_convert_info &conversion, Sink newSink, void *param)
{
	std::lock_guard<std::mutex> lock(mutex);
	RemoveLocked();
	// Set before the callback is added, because OnAudio calls the sink without a check.
	sink = newSink;
	sinkParam = param;
	// libobs 29 taps a mix of the audio output, not an output of its own.
	obs_add_raw_audio_callback(0, &conversion, OnAudio, this);
	installed = true;
}

void RtcAudioTap::Configure(Sink newSink, void *param)
{
	std::lock_guard<std::mutex> lock(mutex);
	RemoveLocked();
	sink = newSink;
	sinkParam = param;
}

void RtcAudioTap::Remove()
{
	std::lock_guard<std::mutex> lock(mutex);
	RemoveLocked();
}

void RtcAudioTap::RemoveLocked()
{
	if (!installed)
		return;
	// Mix, function and pointer must match those given in Install, or libobs finds no callback to
	// remove.
	obs_remove_raw_audio_callback(0, OnAudio, this);
	installed = false;
}

bool RtcAudioTap::Installed()
{
	std::lock_guard<std::mutex> lock(mutex);
	return installed;
}

// On the media core's audio thread.
void RtcAudioTap::OnAudio(void *param, size_t mix, audio_data *data)
{
	auto *tap = static_cast<RtcAudioTap *>(param);
	// Only plane 0 is passed on. The count is in frames, so interleaved stereo holds twice as many
	// samples.
	tap->sink(tap->sinkParam, data->data[0], data->frames, data->timestamp / 1000000);
}
