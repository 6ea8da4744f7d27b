#pragma once

#include <climits>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

struct AVPacket;

// Encoded packets on their way from the encoder thread to the writer thread.
//
// The congestion rule keeps memory flat on a slow link: when the oldest queued packet lies
// more than the drop threshold behind the newest one encoded, every queued video packet
// is dropped, and video stays dropped until the link keeps up again and a key frame comes
// (the encoder is asked for one then). Audio is cheap and kept, up to four thresholds'
// worth, beyond which the oldest audio goes.
class PacketQueue
{
public:
	~PacketQueue();

	void Reset(int dropThresholdMs);

	// Encoder thread; the queue owns the packet. Returns how many video frames the
	// congestion rule dropped with this push.
	int Push(AVPacket *packet, bool video, int64_t timeUs);
	// Encoder thread: true once after the rule dropped video.
	bool TakeKeyframeRequest();

	// Writer thread: the next packet (the caller owns it), waiting for one; null once the
	// queue is closed and empty, or aborted.
	AVPacket *Pop(bool &video);

	// No more packets come; Pop drains what is queued.
	void Close();
	// Pop returns null at once; what is queued is freed.
	void Abort();

	// 0 when the writer keeps up, 1 at the drop threshold and beyond.
	float Congestion() const;

private:
	struct Entry {
		AVPacket *packet;
		bool video;
		int64_t timeUs;
	};

	int64_t SpanUs() const;
	int DropQueuedVideo();
	void DropOldestAudio(int64_t limitUs);
	void FreeAll();

	mutable std::mutex mutex;
	std::condition_variable ready;
	std::deque<Entry> entries;
	int64_t thresholdUs = 700000;
	bool waitingForKeyframe = false;
	bool keyframeRequest = false;
	bool keyframeAsked = false;
	// Time of the newest packet encoded, queued or dropped.
	int64_t newestUs = INT64_MIN;
	bool closed = false;
	bool aborted = false;
};
