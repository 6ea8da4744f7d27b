/*
 * Accepts pushed pictures and audio, thins the pictures to a set frame rate, and keeps counters, a
 * brightness grid and a copy of the last accepted picture for later reading. Writers and readers
 * share one mutex, so the size and bytes handed out belong to the same frame. The running audio
 * peak sits outside it in an atomic, which is read and reset without the lock.
 */
#include "MediaLog.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{

// Four by four points of each cell, so a large picture costs no more than a small one.
void SampleLuma(const uint8_t *plane, int width, int height, uint8_t *grid)
{
	const int columns = RtcStandin::VideoLog::lumaColumns;
	const int rows = RtcStandin::VideoLog::lumaRows;
	for (int row = 0; row < rows; ++row) {
		const int top = row * height / rows;
		const int cellHeight = std::max(1, (row + 1) * height / rows - top);
		for (int column = 0; column < columns; ++column) {
			const int left = column * width / columns;
			const int cellWidth = std::max(1, (column + 1) * width / columns - left);
			int sum = 0;
			for (int i = 0; i < 4; ++i) {
				// Sample points lie at odd eighths of the cell: a cell 8 rows high is read at
				// offsets 1, 3, 5 and 7. The largest offset stays below the cell height, so the
				// read never leaves the plane, even when a tiny picture forces cells to one pixel.
				const int y = top + (2 * i + 1) * cellHeight / 8;
				for (int j = 0; j < 4; ++j)
					sum += plane[size_t(y) * size_t(width) + size_t(left) +
						     size_t((2 * j + 1) * cellWidth / 8)];
			}
			grid[row * columns + column] = uint8_t(sum / 16);
		}
	}
}

} // namespace

void MediaLog::SetFrameRate(int fps)
{
	std::lock_guard<std::mutex> lock(mutex);
	frameRate = fps;
	nextDueMs = -1;
}

bool MediaLog::PushVideo(const uint8_t *picture, size_t size, int width, int height, int format,
			 int64_t timestampMs)
{
	std::lock_guard<std::mutex> lock(mutex);
	// Frames come at the canvas's rate; the stream carries the profile's.
	if (frameRate > 0) {
		double interval = 1000.0 / frameRate;
		double now = double(timestampMs);
		// At 15 fps the interval is 66.7 ms: after a frame at 0, one at 33 is dropped and one at
		// 65 passes thanks to the 2 ms of tolerance for jitter.
		if (nextDueMs >= 0 && now + 2 < nextDueMs) {
			video.dropped++;
			return false;
		}
		// Stepping from the due time rather than from now keeps the average rate exact. After a
		// gap of more than one interval it starts again from now, or a burst of frames would pass
		// to catch up.
		nextDueMs = (nextDueMs < 0 || now - nextDueMs > interval) ? now + interval
									 : nextDueMs + interval;
	}
	if (lastFrame.size() < size)
		lastFrame.resize(size);
	memcpy(lastFrame.data(), picture, size);
	lastFrameSize = size;

	uint32_t checksum = 0;
	for (size_t i = 0; i < std::min<size_t>(size, 64); ++i)
		checksum = checksum * 31 + picture[i];
	video.frames++;
	video.width = width;
	video.height = height;
	video.format = format;
	video.bytes = size;
	if (video.firstTimestampMs < 0)
		video.firstTimestampMs = timestampMs;
	video.lastTimestampMs = timestampMs;
	video.lastChecksum = checksum;
	if (width > 0 && height > 0 && size >= size_t(width) * size_t(height))
		SampleLuma(picture, width, height, video.luma);
	return true;
}

void MediaLog::PushAudio(const void *buffer, int bytesPerSample, int frames, int channels,
			 int sampleRate, int64_t timestampMs)
{
	int peak = 0;
	if (bytesPerSample == 2) {
		const int16_t *samples = static_cast<const int16_t *>(buffer);
		size_t count = size_t(frames) * std::max(channels, 1);
		for (size_t i = 0; i < count; ++i)
			peak = std::max(peak, std::abs(int(samples[i])));
		// The magnitude of -32768 is 32768, one more than the promised range.
		peak = std::min(peak, 32767);
	}
	int seen = audioPeak.load(std::memory_order_relaxed);
	// A failed exchange reloads seen, so the loop ends once the peak is stored or another thread
	// has stored one at least as loud.
	while (peak > seen && !audioPeak.compare_exchange_weak(seen, peak))
		;

	std::lock_guard<std::mutex> lock(mutex);
	audio.frames++;
	audio.samples += uint64_t(frames);
	audio.channels = channels;
	audio.sampleRate = sampleRate;
	if (audio.firstTimestampMs < 0)
		audio.firstTimestampMs = timestampMs;
	audio.lastTimestampMs = timestampMs;
	audio.peak = peak;
}

RtcStandin::VideoLog MediaLog::Video() const
{
	std::lock_guard<std::mutex> lock(mutex);
	return video;
}

RtcStandin::AudioLog MediaLog::Audio() const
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
	// The next frame is accepted whatever its timestamp; the frame rate itself stays set.
	nextDueMs = -1;
	lastFrameSize = 0;
}
