#pragma once

#include "SlotQueue.h"

#include <cstdint>
#include <vector>

// Chunks of planar float audio allocated once per run, filled by libobs's audio thread
// and encoded by the output's encoder thread. Audio that finds no free chunk is dropped.
class AudioChunkPool
{
public:
	static constexpr uint32_t chunkFrames = 1024;

	void Allocate(int channels, size_t count);

	// libobs audio thread: copies `frames` samples per channel, split into chunks; false
	// when a part found no free chunk.
	bool Put(const uint8_t *const planes[], uint32_t frames, uint64_t timestamp,
		 uint32_t sampleRate);

	// Encoder thread: the oldest queued chunk's slot, or -1. Give it back when done.
	int Take();
	const float *Plane(int slot, int channel) const;
	uint32_t Frames(int slot) const { return frameCounts[size_t(slot)]; }
	uint64_t Timestamp(int slot) const { return stamps[size_t(slot)]; }
	void Give(int slot) { queue.Release(slot); }
	size_t Queued() const { return queue.FilledCount(); }

private:
	int channels = 0;
	std::vector<float> samples;
	std::vector<uint32_t> frameCounts;
	std::vector<uint64_t> stamps;
	SlotQueue queue;
};
