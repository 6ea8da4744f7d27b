#pragma once

#include "AudioEncoder.h"
#include "VideoEncoder.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

class AudioChunkPool;
class PacketQueue;
class VideoFramePool;
struct AVFrame;
struct AVPacket;

// The output's encoder thread: takes raw frames and audio chunks from the pools, puts
// them on one time line that starts at the first video frame, encodes them and queues the
// packets for the writer thread.
class MediaEncodeLoop
{
public:
	MediaEncodeLoop(VideoFramePool &video, AudioChunkPool &audio, PacketQueue &packets);

	// Before a run, while no other thread uses the loop: forgets the last run's stop.
	void Rearm();
	// Writer thread, before the run: opens both encoders.
	bool Open(const MediaSettings &settings, std::string *error);
	void Close();
	const AVCodecContext *VideoContext() const { return videoEncoder.Context(); }
	const AVCodecContext *AudioContext() const { return audioEncoder.Context(); }

	// Encoder thread: runs until the run ends. After a stop it drains both encoders and
	// closes the packet queue; false on an encoder error.
	bool Run();

	// Any thread.
	void Wake();
	// Frames at or after stopTs (0: whatever is queued now) are left out.
	void RequestStop(uint64_t stopTs);
	// Run returns without draining.
	void Abort();
	void SetVideoBitrate(int kbps) { pendingKbps = kbps; }
	int DroppedFrames() const { return dropped.load(); }

private:
	bool EncodeQueuedVideo();
	bool EncodeQueuedAudio();
	bool Drain();
	void QueuePacket(AVPacket *packet, bool video);
	bool StopDue();

	VideoFramePool &videoPool;
	AudioChunkPool &audioPool;
	PacketQueue &queue;
	VideoEncoder videoEncoder;
	AudioEncoder audioEncoder;
	VideoEncoder::PacketSink videoSink;
	AudioEncoder::PacketSink audioSink;

	uint32_t frameDivisor = 1;
	uint32_t sampleRate = 48000;
	double fps = 30.0;
	bool haveStart = false;
	uint64_t startTs = 0;
	uint64_t rawFrames = 0;
	int64_t lastPts = -1;
	bool sawStopFrame = false;
	int64_t stopAskedAt = 0;

	std::mutex wakeMutex;
	std::condition_variable wake;
	bool signalled = false;
	std::atomic<bool> stopRequested{false};
	std::atomic<uint64_t> stopTs{0};
	std::atomic<bool> aborted{false};
	std::atomic<int> pendingKbps{0};
	std::atomic<int> dropped{0};
};
