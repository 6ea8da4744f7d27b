#include "PacketQueue.h"

extern "C" {
#include <libavcodec/packet.h>
}

#include <gtest/gtest.h>

namespace
{

const int64_t ms = 1000;

AVPacket *Packet(bool key = false)
{
	AVPacket *packet = av_packet_alloc();
	av_new_packet(packet, 100);
	if (key)
		packet->flags |= AV_PKT_FLAG_KEY;
	return packet;
}

// Pops everything queued; returns how many were video.
int Drain(PacketQueue &queue, int *audio = nullptr)
{
	queue.Close();
	int video = 0;
	bool isVideo = false;
	while (AVPacket *packet = queue.Pop(isVideo)) {
		video += isVideo;
		if (audio)
			*audio += !isVideo;
		av_packet_free(&packet);
	}
	return video;
}

TEST(PacketQueue, KeepsEverythingWhileTheWriterKeepsUp)
{
	PacketQueue queue;
	queue.Reset(700);
	EXPECT_EQ(queue.Push(Packet(true), true, 0), 0);
	for (int i = 1; i < 20; ++i) {
		EXPECT_EQ(queue.Push(Packet(), true, i * 33 * ms), 0);
		EXPECT_EQ(queue.Push(Packet(), false, i * 33 * ms), 0);
	}
	EXPECT_NEAR(queue.Congestion(), 627.0 / 700.0, 0.01);
	EXPECT_FALSE(queue.TakeKeyframeRequest());
	EXPECT_EQ(Drain(queue), 20);
}

TEST(PacketQueue, StalledWriterLosesVideoUpToAKeyFrameAskedForOnceItKeepsUp)
{
	PacketQueue queue;
	queue.Reset(700);
	queue.Push(Packet(true), true, 0);
	for (int i = 1; i <= 21; ++i)
		queue.Push(Packet(), false, i * 33 * ms);
	// 726 ms behind: this video packet and the 1 queued before it go.
	EXPECT_EQ(queue.Push(Packet(), true, 726 * ms), 2);
	EXPECT_GT(queue.Congestion(), 0.95f);
	// Still behind: video goes, even a key frame, and none is asked for yet.
	EXPECT_EQ(queue.Push(Packet(true), true, 760 * ms), 1);
	EXPECT_EQ(queue.Push(Packet(), true, 790 * ms), 1);
	EXPECT_FALSE(queue.TakeKeyframeRequest());

	// The writer catches up: the next frame asks for a key frame, once.
	bool video = false;
	while (queue.Congestion() > 0.0f) {
		AVPacket *written = queue.Pop(video);
		av_packet_free(&written);
	}
	EXPECT_EQ(queue.Push(Packet(), true, 820 * ms), 1);
	EXPECT_TRUE(queue.TakeKeyframeRequest());
	EXPECT_EQ(queue.Push(Packet(), true, 850 * ms), 1);
	EXPECT_FALSE(queue.TakeKeyframeRequest());
	EXPECT_EQ(queue.Push(Packet(true), true, 880 * ms), 0);
	EXPECT_EQ(queue.Push(Packet(), true, 910 * ms), 0);
	EXPECT_EQ(Drain(queue), 2);
}

TEST(PacketQueue, AudioWaitsForFourThresholdsAtMost)
{
	PacketQueue queue;
	queue.Reset(100);
	for (int i = 0; i < 100; ++i)
		queue.Push(Packet(), false, i * 21 * ms);
	int audio = 0;
	Drain(queue, &audio);
	// The packets within 400 ms of the newest.
	EXPECT_EQ(audio, 20);
}

} // namespace
