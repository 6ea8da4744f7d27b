/*
 * Tracks slot numbers in two fixed arrays under one mutex: a stack of free slots and a ring of
 * filled ones. A slot goes from AcquireFree through PushFilled and PopFilled to Release, or
 * straight back to Release if it was not filled.
 */
#include "SlotQueue.h"

void SlotQueue::Reset(size_t count)
{
	std::lock_guard<std::mutex> lock(mutex);
	freeSlots.resize(count);
	ring.assign(count, -1);
	// Stored in reverse so that slot 0 is on top: a count of 3 gives 2, 1, 0.
	for (size_t i = 0; i < count; ++i)
		freeSlots[i] = int(count - 1 - i);
	freeCount = count;
	head = 0;
	filled = 0;
}

int SlotQueue::AcquireFree()
{
	std::lock_guard<std::mutex> lock(mutex);
	if (freeCount == 0)
		return -1;
	return freeSlots[--freeCount];
}

void SlotQueue::PushFilled(int slot)
{
	std::lock_guard<std::mutex> lock(mutex);
	// The ring has room for each slot once. With 3 slots, head 2 and 2 filled, the next goes to
	// index 1.
	ring[(head + filled) % ring.size()] = slot;
	++filled;
}

int SlotQueue::PopFilled()
{
	std::lock_guard<std::mutex> lock(mutex);
	if (filled == 0)
		return -1;
	int slot = ring[head];
	head = (head + 1) % ring.size();
	--filled;
	return slot;
}

void SlotQueue::Release(int slot)
{
	std::lock_guard<std::mutex> lock(mutex);
	// Each acquired slot may be released only once; a second release would overrun the array or
	// hand one slot out twice.
	freeSlots[freeCount++] = slot;
}

size_t SlotQueue::FilledCount() const
{
	std::lock_guard<std::mutex> lock(mutex);
	return filled;
}
