/*
 * Keeps a fixed set of NV12 frames and moves them between a filling and an encoding thread by slot
 * number. Put copies a picture into a free slot and queues it, Take lends out the oldest and Give
 * returns its slot. SlotQueue's lock orders the two threads; the frames and stamps themselves have
 * none, so Allocate must not run while either is at work.
 */
#include "VideoFramePool.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <cstring>

VideoFramePool::~VideoFramePool()
{
	Free();
}

void VideoFramePool::Free()
{
	for (AVFrame *&frame : frames)
		av_frame_free(&frame);
	frames.clear();
}

bool VideoFramePool::Allocate(uint32_t cx, uint32_t cy, size_t count)
{
	if (cx != width || cy != height || count != frames.size()) {
		Free();
		width = cx;
		height = cy;
		for (size_t i = 0; i < count; ++i) {
			AVFrame *frame = av_frame_alloc();
			if (!frame)
				return false;
			// Stored before its buffer is requested, so Free also finds a frame whose buffer
			// failed.
			frames.push_back(frame);
			frame->format = AV_PIX_FMT_NV12;
			frame->width = int(cx);
			frame->height = int(cy);
			if (av_frame_get_buffer(frame, 32) < 0)
				return false;
		}
		stamps.assign(count, 0);
	}
	queue.Reset(frames.size());
	return !frames.empty();
}

namespace
{

void CopyPlane(uint8_t *to, int toStride, const uint8_t *from, uint32_t fromStride,
	       size_t rowBytes, uint32_t rows)
{
	// Equal strides allow one copy, padding included. Otherwise only the visible bytes of each row
	// are copied, as the paddings differ.
	if (uint32_t(toStride) == fromStride) {
		memcpy(to, from, size_t(fromStride) * rows);
		return;
	}
	for (uint32_t y = 0; y < rows; ++y)
		memcpy(to + size_t(toStride) * y, from + size_t(fromStride) * y, rowBytes);
}

} // namespace

bool VideoFramePool::Put(const uint8_t *const planes[], const uint32_t linesize[],
			 uint64_t timestamp)
{
	int slot = queue.AcquireFree();
	if (slot < 0)
		return false;
	AVFrame *frame = frames[size_t(slot)];
	// The encoder hands its reference back before the slot is freed; a frame it still
	// held would be shared, so it is not overwritten.
	if (!av_frame_is_writable(frame)) {
		queue.Release(slot);
		return false;
	}
	CopyPlane(frame->data[0], frame->linesize[0], planes[0], linesize[0], width, height);
	// NV12 interleaves U and V, so a chroma row is as wide as a luma row but there are half as
	// many, rounded up: 1081 rows give 541.
	CopyPlane(frame->data[1], frame->linesize[1], planes[1], linesize[1], width,
		  (height + 1) / 2);
	// Written before PushFilled, after which the other thread may read it.
	stamps[size_t(slot)] = timestamp;
	queue.PushFilled(slot);
	return true;
}

AVFrame *VideoFramePool::Take(uint64_t &timestamp, int &slot)
{
	slot = queue.PopFilled();
	if (slot < 0)
		return nullptr;
	timestamp = stamps[size_t(slot)];
	// The pool still owns the frame; the caller must not free it.
	return frames[size_t(slot)];
}

void VideoFramePool::Give(int slot)
{
	queue.Release(slot);
}
