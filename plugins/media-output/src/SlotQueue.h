#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

// Indices of a fixed set of slots, handed from one producer to one consumer in order:
// the producer takes a free slot, fills it and queues it; the consumer takes the oldest
// queued slot and frees it when done. Nothing allocates after Reset.
class SlotQueue
{
public:
	void Reset(size_t count);
	// -1 when every slot is taken.
	int AcquireFree();
	void PushFilled(int slot);
	// -1 when nothing is queued.
	int PopFilled();
	void Release(int slot);
	size_t FilledCount() const;

private:
	mutable std::mutex mutex;
	std::vector<int> freeSlots;
	size_t freeCount = 0;
	std::vector<int> ring;
	size_t head = 0;
	size_t filled = 0;
};
