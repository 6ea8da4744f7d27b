/*
 * Hands encoded packets from one thread to another and sheds load by age, not by count. Push
 * measures the queue's time span, drops video past the threshold and then refuses it until a
 * usable key frame comes; Pop blocks for the next packet. One mutex guards all the state, and
 * Reset must run before a queue that was closed or aborted takes packets again.
 */
#include "PacketQueue.h"

extern "C" {
#include <libavcodec/packet.h>
}

#include <algorithm>
#include <climits>

PacketQueue::~PacketQueue()
{
	FreeAll();
}

void PacketQueue::FreeAll()
{
	for (Entry &entry : entries)
		av_packet_free(&entry.packet);
	entries.clear();
}

void PacketQueue::Reset(int dropThresholdMs)
{
	std::lock_guard<std::mutex> lock(mutex);
	FreeAll();
	thresholdUs = int64_t(std::max(dropThresholdMs, 1)) * 1000;
	waitingForKeyframe = false;
	keyframeRequest = false;
	keyframeAsked = false;
	newestUs = INT64_MIN;
	closed = false;
	aborted = false;
}

// Callers hold the mutex. The scan looks at each entry, so it does not rely on times rising along
// the queue. The empty case returns before newestUs, which may still be INT64_MIN, is subtracted
// from.
int64_t PacketQueue::SpanUs() const
{
	if (entries.empty())
		return 0;
	int64_t oldest = entries.front().timeUs;
	for (const Entry &entry : entries)
		oldest = std::min(oldest, entry.timeUs);
	return std::max<int64_t>(0, newestUs - oldest);
}

int PacketQueue::DropQueuedVideo()
{
	int dropped = 0;
	auto keep = std::remove_if(entries.begin(), entries.end(), [&](Entry &entry) {
		if (!entry.video)
			return false;
		av_packet_free(&entry.packet);
		++dropped;
		return true;
	});
	entries.erase(keep, entries.end());
	return dropped;
}

void PacketQueue::DropOldestAudio(int64_t limitUs)
{
	while (!entries.empty() && SpanUs() > limitUs) {
		// Searched afresh each round, since erase invalidates deque iterators. With only video
		// left the loop ends, even above the limit.
		auto oldest = std::find_if(entries.begin(), entries.end(),
					   [](const Entry &entry) { return !entry.video; });
		if (oldest == entries.end())
			return;
		av_packet_free(&oldest->packet);
		entries.erase(oldest);
	}
}

int PacketQueue::Push(AVPacket *packet, bool video, int64_t timeUs)
{
	int dropped = 0;
	{
		std::lock_guard<std::mutex> lock(mutex);
		// Ownership has already passed to the queue, so a refused packet is freed here and counts
		// as no drop.
		if (closed || aborted) {
			av_packet_free(&packet);
			return 0;
		}
		newestUs = std::max(newestUs, timeUs);
		if (video) {
			bool key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
			// With a 700 ms threshold, an oldest entry at 1000 ms and a new packet at 1701 ms, the
			// span is 701 ms and the link counts as congested. Queued audio counts as well, so the
			// wait can outlast the dropped video.
			bool congested = SpanUs() > thresholdUs;
			if (waitingForKeyframe) {
				if (!key || congested) {
					// Once the link keeps up again, a key frame ends the wait.
					if (!congested && !keyframeAsked)
						keyframeRequest = keyframeAsked = true;
					av_packet_free(&packet);
					return 1;
				}
				waitingForKeyframe = false;
			}
			// Queued before the drop, so the new packet is freed and counted along with the rest,
			// even if it is a key frame.
			entries.push_back({packet, video, timeUs});
			if (congested) {
				dropped = DropQueuedVideo();
				waitingForKeyframe = true;
				keyframeAsked = false;
			}
		} else {
			entries.push_back({packet, video, timeUs});
			DropOldestAudio(thresholdUs * 4);
		}
	}
	ready.notify_one();
	return dropped;
}

bool PacketQueue::TakeKeyframeRequest()
{
	std::lock_guard<std::mutex> lock(mutex);
	bool request = keyframeRequest;
	keyframeRequest = false;
	return request;
}

AVPacket *PacketQueue::Pop(bool &video)
{
	std::unique_lock<std::mutex> lock(mutex);
	ready.wait(lock, [this] { return aborted || closed || !entries.empty(); });
	// After Close the remaining entries still come out; after Abort none do.
	if (aborted || entries.empty())
		return nullptr;
	Entry entry = entries.front();
	entries.pop_front();
	video = entry.video;
	return entry.packet;
}

void PacketQueue::Close()
{
	{
		std::lock_guard<std::mutex> lock(mutex);
		closed = true;
	}
	ready.notify_all();
}

void PacketQueue::Abort()
{
	{
		std::lock_guard<std::mutex> lock(mutex);
		aborted = true;
		FreeAll();
	}
	ready.notify_all();
}

float PacketQueue::Congestion() const
{
	std::lock_guard<std::mutex> lock(mutex);
	// Reset keeps the threshold at 1 ms or more, so this never divides by zero. A span of 350 ms
	// against 700 gives 0.5.
	return std::min(1.0f, float(SpanUs()) / float(thresholdUs));
}
