#pragma once

#include "UCloudRtcComDefine.h"
#include "UCloudRtcProbe.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

// What the SDK received from pushExtendVideoFrame and pushExtendAudioFrame. Video frames
// over the profile's frame rate are dropped, as the encoder would; the last accepted frame
// is kept in a buffer that grows only when the picture grows.
class MediaLog
{
public:
	void SetFrameRate(int fps);
	// On the caller's media thread; no allocation once the buffer fits.
	bool PushVideo(const UCloudRtcVideoFrame &frame, size_t size);
	void PushAudio(const UCloudRtcAudioFrame &frame);

	UCloudRtcProbe::VideoLog Video() const;
	UCloudRtcProbe::AudioLog Audio() const;
	std::vector<uint8_t> LastVideoFrame(int *width, int *height) const;
	// The loudest sample since the last call, 0..32767.
	int TakeAudioPeak();
	void Clear();

private:
	mutable std::mutex mutex;
	int frameRate = 0;
	double nextDueMs = -1;
	UCloudRtcProbe::VideoLog video;
	UCloudRtcProbe::AudioLog audio;
	std::vector<uint8_t> lastFrame;
	size_t lastFrameSize = 0;
	std::atomic<int> audioPeak{0};
};

// Size in bytes of a picture of this type, or 0 for an unknown type.
size_t PictureSize(int frameType, int width, int height);
