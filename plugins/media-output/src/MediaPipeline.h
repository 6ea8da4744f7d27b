#pragma once

#include "AudioChunkPool.h"
#include "MediaEncodeLoop.h"
#include "MediaSettings.h"
#include "Muxer.h"
#include "PacketQueue.h"
#include "VideoFramePool.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

// One output's work, free of libobs's output object: raw frames in, a file or a stream
// out. Start only hands over: the writer thread opens the file or connects, then writes
// what the encoder thread encodes, so neither the caller nor libobs's video and audio
// threads ever wait on a disk or a network.
class MediaPipeline
{
public:
	class Listener
	{
	public:
		virtual ~Listener() = default;
		// All on the writer thread. A run reports OnStarted at most once, then exactly
		// one of OnFailed (a libobs stop code) or OnFinished. OnStarted may Abandon the
		// run.
		virtual void OnStarted() = 0;
		virtual void OnFailed(int code, const std::string &message) = 0;
		virtual void OnFinished() = 0;
	};

	explicit MediaPipeline(Listener *listener);
	~MediaPipeline();
	MediaPipeline(const MediaPipeline &) = delete;
	MediaPipeline &operator=(const MediaPipeline &) = delete;

	// False while an earlier run has not reported its end.
	bool Start(const MediaSettings &settings);
	// Frames at or after stopTs (0: now) are left out; the run finishes its file or
	// stream, then reports OnFinished. A connect in progress is given up at once. True
	// when a run will report its end; false when none was open.
	bool Stop(uint64_t stopTs);
	// Ends any run without waiting on the network and joins the threads; the listener
	// may still hear the run's end while this waits.
	void Shutdown();
	// From Start until the run reports its end.
	bool Busy() const;
	// Any thread: a stop was asked of the open run, or the pipeline shuts down.
	bool Stopping() const { return stopRequested.load(); }
	// Writer thread, from OnStarted: the run gets no media after all. It ends with
	// OBS_OUTPUT_ERROR and the reason, unless a stop was asked meanwhile.
	void Abandon(const std::string &reason) { abandonReason = reason; }

	// libobs video thread: copies the frame, or drops it (false) when every slot is
	// taken. Allocates nothing and never waits on the encoder.
	bool PushVideo(const uint8_t *const planes[], const uint32_t linesize[], uint64_t ts);
	// libobs audio thread: planar float samples, as PushVideo.
	bool PushAudio(const uint8_t *const planes[], uint32_t frames, uint64_t ts);

	int DroppedFrames() const;
	// Any thread: how far the link is behind, from 0 to 1. A file has no link: 0, however
	// far its writer is behind (what that costs shows in the dropped frames).
	float Congestion() const { return streaming ? packets.Congestion() : 0.0f; }
	uint64_t TotalBytes() const { return muxer.BytesWritten(); }
	int ConnectTimeMs() const { return connectMs.load(); }
	void SetVideoBitrate(int kbps) { encodeLoop.SetVideoBitrate(kbps); }

private:
	void RunWriter();
	// The run's end, from the writer thread.
	void End(int code, const std::string &message);
	void JoinThreads();

	Listener *listener;
	MediaSettings settings;
	std::atomic<bool> streaming{false};
	VideoFramePool videoPool;
	AudioChunkPool audioPool;
	PacketQueue packets;
	MediaEncodeLoop encodeLoop;
	Muxer muxer;

	std::mutex threadMutex;
	std::thread writer;
	std::thread encoder;
	// Guards runOpen, so a Stop that finds a run open is always followed by its report.
	mutable std::mutex reportMutex;
	bool runOpen = false;
	std::atomic<bool> accepting{false};
	std::atomic<bool> stopRequested{false};
	std::atomic<uint64_t> stopTs{0};
	std::atomic<int> poolDrops{0};
	std::atomic<int> connectMs{0};
	bool encoderFailed = false;
	// Writer thread.
	std::string abandonReason;
};
