#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

// The sound of the filter's parent on its way from the audio thread to the recogniser, mixed
// to mono 16-bit samples at the parent's rate, at most about `capacity` of them. When the
// recogniser falls behind, the oldest samples give way to the new ones, so what it hears is
// always the latest sound.
//
// The audio thread only mixes a block into the queue under a lock; nothing is allocated
// after construction. The samples lie in blocks of a fixed size, and the block the
// recogniser gave back last is the next one filled: it was touched a moment ago, so the
// audio thread writes to memory close at hand rather than to memory unused for seconds.
class SpeechAudioQueue
{
public:
	explicit SpeechAudioQueue(size_t capacity);

	// The audio thread: mixes `channels` planes of float frames (a null plane is silence).
	void Push(const float *const *planes, size_t channels, size_t frames);
	// The recogniser: moves the oldest whole blocks, at least maxSamples when there are that
	// many, into out (resized to the count) and returns the count.
	size_t Pop(std::vector<int16_t> &out, size_t maxSamples);
	void Clear();
	// Samples dropped for new ones since the last call.
	uint64_t TakeDropped();
	// Frames pushed since the queue was made.
	uint64_t Received() const;

private:
	static const size_t kBlockSamples = 2048;
	struct Block {
		size_t count = 0;
		int16_t samples[kBlockSamples];
	};

	// Under the lock: the oldest filled block leaves the queue.
	size_t TakeOldest();

	mutable std::mutex mutex;
	std::vector<Block> blocks;
	std::vector<size_t> freeBlocks; // the last given back on top
	std::vector<size_t> filled;	// a ring of block numbers, oldest first
	size_t filledHead = 0;
	size_t filledCount = 0;
	// The newest filled block takes more samples until it is full.
	bool tailOpen = false;
	uint64_t dropped = 0;
	uint64_t received = 0;
	// The recogniser's own: blocks it took out.
	std::vector<size_t> taken;
};
