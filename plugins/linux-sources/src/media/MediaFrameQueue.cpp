/*
 * A ring of reused frames: Push moves buffers into the slot behind the newest, Pop releases the
 * oldest's and keeps its shell.
 */
#include "MediaFrameQueue.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <algorithm>

MediaFrameQueue::MediaFrameQueue(int capacity) : capacity(std::clamp(capacity, 1, kCapacity))
{
	for (int i = 0; i < this->capacity; ++i)
		frames[i] = av_frame_alloc();
}

MediaFrameQueue::~MediaFrameQueue()
{
	Clear();
	for (AVFrame *&frame : frames)
		av_frame_free(&frame);
}

void MediaFrameQueue::Push(AVFrame *frame, int64_t ns)
{
	// Front 30 and count 5 in a capacity of 32 give slot 3.
	const int slot = (front + count) % capacity;
	av_frame_move_ref(frames[slot], frame);
	times[slot] = ns;
	++count;
}

void MediaFrameQueue::Pop()
{
	av_frame_unref(frames[front]);
	front = (front + 1) % capacity;
	--count;
}

void MediaFrameQueue::Clear()
{
	while (count > 0)
		Pop();
	front = 0;
}
