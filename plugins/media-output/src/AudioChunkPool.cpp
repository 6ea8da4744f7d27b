/*
 * Copies incoming audio into preallocated slots and passes slot numbers through a queue. A slot's
 * samples, length and time stamp are written before it is queued, so the reader finds them
 * complete.
 */
#include "AudioChunkPool.h"

#include <algorithm>
#include <cstring>

void AudioChunkPool::Allocate(int channelCount, size_t count)
{
	channels = channelCount;
	// Slots lie one after another, each with its channels back to back: in stereo, slot 1 channel
	// 0 starts at sample 2048.
	samples.assign(size_t(channels) * chunkFrames * count, 0.0f);
	frameCounts.assign(count, 0);
	stamps.assign(count, 0);
	queue.Reset(count);
}

bool AudioChunkPool::Put(const uint8_t *const planes[], uint32_t frames, uint64_t timestamp,
			 uint32_t sampleRate)
{
	uint32_t done = 0;
	while (done < frames) {
		int slot = queue.AcquireFree();
		if (slot < 0)
			return false;
		uint32_t part = std::min(chunkFrames, frames - done);
		for (int c = 0; c < channels; ++c) {
			float *to = samples.data() + (size_t(slot) * channels + size_t(c)) * chunkFrames;
			if (planes[c])
				memcpy(to, reinterpret_cast<const float *>(planes[c]) + done,
				       part * sizeof(float));
			else
				memset(to, 0, part * sizeof(float));
		}
		frameCounts[size_t(slot)] = part;
		// Each part is stamped from its offset: at 48000 Hz the second starts 1024 samples, or
		// 21333333 ns, later.
		stamps[size_t(slot)] = timestamp + uint64_t(done) * 1000000000ULL / sampleRate;
		queue.PushFilled(slot);
		done += part;
	}
	return true;
}

int AudioChunkPool::Take()
{
	return queue.PopFilled();
}

const float *AudioChunkPool::Plane(int slot, int channel) const
{
	return samples.data() + (size_t(slot) * channels + size_t(channel)) * chunkFrames;
}
