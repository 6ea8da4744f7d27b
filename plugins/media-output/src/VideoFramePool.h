#pragma once

#include "SlotQueue.h"

#include <cstdint>
#include <vector>

struct AVFrame;

// NV12 frames allocated once per run, filled by libobs's video thread and encoded by the
// output's encoder thread. A frame that finds no free slot is dropped, never queued.
class VideoFramePool
{
public:
	VideoFramePool() = default;
	~VideoFramePool();
	VideoFramePool(const VideoFramePool &) = delete;
	VideoFramePool &operator=(const VideoFramePool &) = delete;

	// Keeps the frames of an earlier run of the same size; every slot is free afterwards.
	bool Allocate(uint32_t width, uint32_t height, size_t count);

	// libobs video thread: copies the planes into a free slot; false when none is free.
	bool Put(const uint8_t *const planes[], const uint32_t linesize[], uint64_t timestamp);

	// Encoder thread: the oldest queued frame (null when none) and its slot, to Give back.
	AVFrame *Take(uint64_t &timestamp, int &slot);
	void Give(int slot);
	size_t Queued() const { return queue.FilledCount(); }

private:
	void Free();

	std::vector<AVFrame *> frames;
	std::vector<uint64_t> stamps;
	SlotQueue queue;
	uint32_t width = 0;
	uint32_t height = 0;
};
