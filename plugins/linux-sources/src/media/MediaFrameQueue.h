#pragma once

#include <cstdint>

struct AVFrame;

// Decoded frames waiting for their time, in order, each with its time in the file. The
// frames are allocated once and take over the decoder's buffers, so nothing is allocated
// per frame. Decode thread only.
class MediaFrameQueue
{
public:
	static const int kCapacity = 64;

	explicit MediaFrameQueue(int capacity);
	~MediaFrameQueue();
	MediaFrameQueue(const MediaFrameQueue &) = delete;
	MediaFrameQueue &operator=(const MediaFrameQueue &) = delete;

	int Count() const { return count; }
	bool Full() const { return count == capacity; }
	// Takes over the frame's buffers; the queue must not be full.
	void Push(AVFrame *frame, int64_t ns);
	AVFrame *Front() const { return frames[front]; }
	int64_t FrontNs() const { return times[front]; }
	// The time of the frame after the front one; the queue must hold two.
	int64_t SecondNs() const { return times[(front + 1) % capacity]; }
	void Pop();
	void Clear();

private:
	const int capacity;
	AVFrame *frames[kCapacity] = {};
	int64_t times[kCapacity] = {};
	int front = 0;
	int count = 0;
};
