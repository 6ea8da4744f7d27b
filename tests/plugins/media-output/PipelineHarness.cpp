/*
 * Makes test pictures and sound, pushes them into the pipeline and keeps its reports for the test
 * to wait on. Feed sends a frame, then the audio due up to that frame's time stamp, both timed
 * from the same start. The counters for frames and samples live on between calls, so a second Feed
 * continues the first one's timeline. Reports set flags under the mutex and wake the waiting
 * methods; the feeding state has no lock and belongs to one thread at a time.
 */
#include "PipelineHarness.h"

#include <cmath>
#include <cstring>
#include <random>
#include <thread>

namespace
{

const uint64_t secondNs = 1000000000ULL;
const uint32_t chunk = 1024;

} // namespace

PipelineHarness::PipelineHarness(const MediaSettings &wanted, bool withNoise)
	: settings(wanted), noise(withNoise), nextVideoTs(5 * secondNs), startTs(5 * secondNs)
{
	luma.resize(size_t(settings.width) * settings.height);
	// NV12 chroma is half the size of the luma plane; 128 is neutral, so the picture is grey.
	chroma.assign(size_t(settings.width) * settings.height / 2, 128);
	if (noise) {
		// A fixed seed gives the same noise on each run.
		std::mt19937 random(7);
		noiseBytes.resize(luma.size() * 2);
		for (uint8_t &byte : noiseBytes)
			byte = uint8_t(random());
	}
	for (auto &plane : tone)
		plane.resize(chunk);
}

PipelineHarness::~PipelineHarness()
{
	pipeline.Shutdown();
}

void PipelineHarness::FillFrame(uint64_t index)
{
	if (noise) {
		// A window slides over the noise, and the modulus keeps it inside. At 320x180 there are
		// 115200 noise bytes and 57600 possible offsets: frame 1 starts at 7919, frame 8 at 63352
		// - 57600 = 5752.
		size_t offset = (index * 7919) % (noiseBytes.size() - luma.size());
		memcpy(luma.data(), noiseBytes.data() + offset, luma.size());
		return;
	}
	// The bar moves 8 pixels a frame, so at a width of 320 it starts over after 40 frames.
	uint32_t bar = uint32_t(index * 8) % settings.width;
	for (uint32_t y = 0; y < settings.height; ++y) {
		uint8_t *row = luma.data() + size_t(y) * settings.width;
		for (uint32_t x = 0; x < settings.width; ++x)
			row[x] = (x >= bar && x < bar + 32) ? 235 : uint8_t(16 + (x + y) % 64);
	}
}

void PipelineHarness::PushAudioUpTo(uint64_t ts, bool realTime)
{
	for (;;) {
		// Worked out from the total sample count, so rounding never adds up. At 48000 Hz the
		// second chunk lies 21333333 ns after the first.
		uint64_t chunkTs = startTs + samples * secondNs / settings.sampleRate;
		if (chunkTs > ts)
			return;
		for (uint32_t i = 0; i < chunk; ++i) {
			float value = 0.3f * std::sin(2.0 * M_PI * 440.0 * double(samples + i) /
						      settings.sampleRate);
			tone[0][i] = tone[1][i] = value;
		}
		const uint8_t *planes[2] = {reinterpret_cast<const uint8_t *>(tone[0].data()),
					    reinterpret_cast<const uint8_t *>(tone[1].data())};
		// In real time a refused chunk is lost, yet samples still advances, leaving a gap instead
		// of shifting later sound. Otherwise it is retried until taken or the run ends.
		while (!pipeline.PushAudio(planes, chunk, chunkTs) && !realTime && !HasEnded())
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		samples += chunk;
	}
}

void PipelineHarness::Feed(double seconds, bool realTime)
{
	const double fps = double(settings.fpsNum) / settings.fpsDen;
	const uint64_t count = uint64_t(std::llround(seconds * fps));
	auto begin = std::chrono::steady_clock::now();
	for (uint64_t i = 0; i < count; ++i) {
		FillFrame(frames);
		const uint8_t *planes[2] = {luma.data(), chroma.data()};
		const uint32_t linesize[2] = {settings.width, settings.width};
		nextVideoTs = startTs + uint64_t(double(frames) * secondNs / fps);
		if (realTime) {
			// Sleeps to a point counted from the start of this call, so time spent on one frame
			// doesn't delay the following ones.
			std::this_thread::sleep_until(
				begin + std::chrono::nanoseconds(uint64_t(double(i) * secondNs / fps)));
			pipeline.PushVideo(planes, linesize, nextVideoTs);
		} else {
			while (!pipeline.PushVideo(planes, linesize, nextVideoTs) && !HasEnded())
				std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		PushAudioUpTo(nextVideoTs, realTime);
		++frames;
	}
	// Moves on to the frame after the last, so that Now() covers the whole feed: 90 frames at 30
	// fps give the start plus 3 s.
	nextVideoTs = startTs + uint64_t(double(frames) * secondNs / fps);
}

bool PipelineHarness::WaitStarted(int timeoutMs)
{
	std::unique_lock<std::mutex> lock(mutex);
	changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
			 [this] { return started || ended; });
	// A run that started and has ended since still gives true.
	return started;
}

bool PipelineHarness::WaitEnded(int timeoutMs)
{
	std::unique_lock<std::mutex> lock(mutex);
	return changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
				[this] { return ended; });
}

int PipelineHarness::EndCode() const
{
	std::lock_guard<std::mutex> lock(mutex);
	return endCode;
}

std::string PipelineHarness::EndMessage() const
{
	std::lock_guard<std::mutex> lock(mutex);
	return endMessage;
}

bool PipelineHarness::HasEnded() const
{
	std::lock_guard<std::mutex> lock(mutex);
	return ended;
}

bool PipelineHarness::Started() const
{
	std::lock_guard<std::mutex> lock(mutex);
	return started;
}

void PipelineHarness::OnStarted()
{
	std::lock_guard<std::mutex> lock(mutex);
	started = true;
	changed.notify_all();
}

void PipelineHarness::OnFailed(int code, const std::string &message)
{
	std::lock_guard<std::mutex> lock(mutex);
	ended = true;
	endCode = code;
	endMessage = message;
	changed.notify_all();
}

void PipelineHarness::OnFinished()
{
	std::lock_guard<std::mutex> lock(mutex);
	ended = true;
	endCode = 0;
	changed.notify_all();
}
