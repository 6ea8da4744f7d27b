#pragma once

#include "RtcStandinProbe.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

// What an SDK stand-in received of the pushed video and audio. Video frames over the
// profile's frame rate are dropped, as the encoder would; the last accepted frame is kept
// in a buffer that grows only when the picture grows.
class MediaLog
{
public:
	void SetFrameRate(int fps);
	// On the caller's media thread; no allocation once the buffer fits. format is the
	// SDK's own pixel format code, kept for the log.
	bool PushVideo(const uint8_t *picture, size_t size, int width, int height, int format,
		       int64_t timestampMs);
	// 16-bit samples (interleaved, or one plane for mono).
	void PushAudio(const void *samples, int bytesPerSample, int frames, int channels,
		       int sampleRate, int64_t timestampMs);

	RtcStandin::VideoLog Video() const;
	RtcStandin::AudioLog Audio() const;
	std::vector<uint8_t> LastVideoFrame(int *width, int *height) const;
	// The loudest sample since the last call, 0..32767.
	int TakeAudioPeak();
	void Clear();

private:
	mutable std::mutex mutex;
	int frameRate = 0;
	double nextDueMs = -1;
	RtcStandin::VideoLog video;
	RtcStandin::AudioLog audio;
	std::vector<uint8_t> lastFrame;
	size_t lastFrameSize = 0;
	std::atomic<int> audioPeak{0};
};
