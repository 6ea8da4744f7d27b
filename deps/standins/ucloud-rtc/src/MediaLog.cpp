/*
 * Measures the media pushed into the SDK. A video frame is first checked against the frame rate,
 * and only an accepted one is copied and counted; audio is counted but not kept. One mutex guards
 * the counters and the frame copy, while the running audio peak is an atomic that TakeAudioPeak
 * resets.
 */
#include "MediaLog.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

size_t PictureSize(int frameType, int width, int height)
{
	if (width <= 0 || height <= 0)
		return 0;
	size_t luma = size_t(width) * height;
	// Odd sides round up: a 3x3 I420 picture takes 9 + 2 * 4 = 17 bytes.
	size_t chroma = size_t((width + 1) / 2) * ((height + 1) / 2);
	switch (frameType) {
	case UCLOUD_RTC_FRAME_TYPE_I420:
	case UCLOUD_RTC_FRAME_TYPE_NV12:
		return luma + 2 * chroma;
	case UCLOUD_RTC_FRAME_TYPE_RGBA:
		return luma * 4;
	default:
		return 0;
	}
}

void MediaLog::SetFrameRate(int fps)
{
	std::lock_guard<std::mutex> lock(mutex);
	frameRate = fps;
	nextDueMs = -1;
}

bool MediaLog::PushVideo(const UCloudRtcVideoFrame &frame, size_t size)
{
	std::lock_guard<std::mutex> lock(mutex);
	// Frames come at the canvas's rate; the stream carries the profile's.
	if (frameRate > 0) {
		// At 15 fps the interval is 66.7 ms: after a frame at 0, one at 33 is dropped and one at
		// 67 passes. A frame up to 2 ms early also passes.
		double interval = 1000.0 / frameRate;
		double now = double(frame.timestampMs);
		if (nextDueMs >= 0 && now + 2 < nextDueMs) {
			video.dropped++;
			return false;
		}
		// Stepping from the due time keeps the average rate; after a gap of over one interval it
		// restarts from now, so no burst follows.
		nextDueMs = (nextDueMs < 0 || now - nextDueMs > interval) ? now + interval
									 : nextDueMs + interval;
	}
	if (lastFrame.size() < size)
		lastFrame.resize(size);
	memcpy(lastFrame.data(), frame.buffer, size);
	lastFrameSize = size;

	uint32_t checksum = 0;
	for (size_t i = 0; i < std::min<size_t>(size, 64); ++i)
		checksum = checksum * 31 + frame.buffer[i];
	video.frames++;
	video.width = frame.width;
	video.height = frame.height;
	video.bytes = size;
	if (video.firstTimestampMs < 0)
		video.firstTimestampMs = frame.timestampMs;
	video.lastTimestampMs = frame.timestampMs;
	video.lastChecksum = checksum;
	return true;
}

void MediaLog::PushAudio(const UCloudRtcAudioFrame &frame)
{
	int peak = 0;
	if (frame.bytesPerSample == 2) {
		const int16_t *samples = static_cast<const int16_t *>(frame.buffer);
		size_t count = size_t(frame.frames) * std::max(frame.channels, 1);
		for (size_t i = 0; i < count; ++i)
			peak = std::max(peak, std::abs(int(samples[i])));
		// -32768 has magnitude 32768, one above the range.
		peak = std::min(peak, 32767);
	}
	// Only ever raises the peak; a failed exchange reloads seen for the next comparison.
	int seen = audioPeak.load(std::memory_order_relaxed);
	while (peak > seen && !audioPeak.compare_exchange_weak(seen, peak))
		;

	std::lock_guard<std::mutex> lock(mutex);
	audio.frames++;
	audio.samples += uint64_t(frame.frames);
	audio.channels = frame.channels;
	audio.sampleRate = frame.sampleRate;
	if (audio.firstTimestampMs < 0)
		audio.firstTimestampMs = frame.timestampMs;
	audio.lastTimestampMs = frame.timestampMs;
	audio.peak = peak;
}

UCloudRtcProbe::VideoLog MediaLog::Video() const
{
	std::lock_guard<std::mutex> lock(mutex);
	return video;
}

UCloudRtcProbe::AudioLog MediaLog::Audio() const
{
	std::lock_guard<std::mutex> lock(mutex);
	return audio;
}

std::vector<uint8_t> MediaLog::LastVideoFrame(int *width, int *height) const
{
	std::lock_guard<std::mutex> lock(mutex);
	if (width)
		*width = video.width;
	if (height)
		*height = video.height;
	// The buffer never shrinks, so bytes past lastFrameSize may belong to an older picture.
	return std::vector<uint8_t>(lastFrame.begin(), lastFrame.begin() + lastFrameSize);
}

int MediaLog::TakeAudioPeak()
{
	return audioPeak.exchange(0);
}

void MediaLog::Clear()
{
	std::lock_guard<std::mutex> lock(mutex);
	video = {};
	audio = {};
	nextDueMs = -1;
	lastFrameSize = 0;
}
