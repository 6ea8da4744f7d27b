#pragma once

// The raw media taps every RTC output uses: the canvas's video converted by the media core
// and the audio mix, each handed to a sink with no allocation per frame.

#include <media-io/audio-io.h>
#include <media-io/video-io.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

// Video of the canvas as one contiguous picture. libobs 29 starts each plane of a converted
// frame 32-byte aligned, so the planes lie back to back only at some sizes (1280x720 yes,
// 854x480 no); otherwise the tap packs them, row by row, into a buffer made at install.
class RtcVideoTap
{
public:
	// On the media core's video thread.
	using Sink = void (*)(void *param, const uint8_t *picture, size_t size, uint32_t width,
			      uint32_t height, uint64_t timestampMs);

	RtcVideoTap() = default;
	~RtcVideoTap() { Remove(); }
	RtcVideoTap(const RtcVideoTap &) = delete;
	RtcVideoTap &operator=(const RtcVideoTap &) = delete;

	// Replaces any tap installed before. False for a format without a plane layout here
	// or an empty size.
	bool Install(const video_scale_info &conversion, Sink sink, void *param);
	// The layout and sink alone, without the media core: for feeding frames by hand.
	bool Configure(const video_scale_info &conversion, Sink sink, void *param);
	// When it returns, the sink runs no more.
	void Remove();
	bool Installed();

	// What the media core would hand over: the layout libobs 29 gives a converted frame,
	// for tests and benchmarks that feed the tap by hand.
	static void Deliver(void *tap, video_data *frame) { OnFrame(tap, frame); }

private:
	static void OnFrame(void *param, video_data *frame);
	void RemoveLocked();
	bool ConfigureLocked(const video_scale_info &conversion, Sink sink, void *param);

	struct Plane {
		size_t rowBytes = 0;
		uint32_t rows = 0;
	};

	std::mutex mutex; // Install and Remove come from the host's and the vendor's threads
	bool installed = false;
	Sink sink = nullptr;
	void *sinkParam = nullptr;
	uint32_t width = 0;
	uint32_t height = 0;
	int planeCount = 0;
	Plane planes[3];
	size_t pictureSize = 0;
	std::vector<uint8_t> packed;
};

// Audio of mix 0, converted by the media core; plane 0 holds interleaved samples unless the
// conversion asks for a planar format.
class RtcAudioTap
{
public:
	// On the media core's audio thread.
	using Sink = void (*)(void *param, const uint8_t *samples, uint32_t frames,
			      uint64_t timestampMs);

	RtcAudioTap() = default;
	~RtcAudioTap() { Remove(); }
	RtcAudioTap(const RtcAudioTap &) = delete;
	RtcAudioTap &operator=(const RtcAudioTap &) = delete;

	void Install(const audio_convert_info &conversion, Sink sink, void *param);
	// The sink alone, without the media core: for feeding audio by hand.
	void Configure(Sink sink, void *param);
	void Remove();
	bool Installed();

	static void Deliver(void *tap, audio_data *data) { OnAudio(tap, 0, data); }

private:
	static void OnAudio(void *param, size_t mix, audio_data *data);
	void RemoveLocked();

	std::mutex mutex;
	bool installed = false;
	Sink sink = nullptr;
	void *sinkParam = nullptr;
};

// The conversion of the canvas into format at width x height, in the main video's range and
// colour space.
video_scale_info CanvasConversion(video_format format, uint32_t width, uint32_t height);

// Plane sizes of a picture in the formats the RTC outputs ask for; false for others.
bool RtcPictureLayout(video_format format, uint32_t width, uint32_t height, int *planeCount,
		      size_t rowBytes[3], uint32_t rows[3]);
