/*
 * Encodes raw video and audio on one thread, in passes that Run repeats until an abort, an encoder
 * error or a stop that is due. Each pass takes video before audio, because audio is placed
 * relative to the first encoded frame's timestamp. Other threads steer it through atomics and
 * Wake, while the time line fields are reset in Open and then belong to the encoder thread. A run
 * goes through Rearm, Open, Run and Close in that order.
 */
#include "MediaEncodeLoop.h"
#include "AudioChunkPool.h"
#include "MediaSettings.h"
#include "PacketQueue.h"
#include "VideoFramePool.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/time.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>

namespace
{

// A raw frame waits this long past a stop for the frame at the stop time to come through
// libobs's pipeline.
const int64_t stopWaitUs = 500000;

} // namespace

MediaEncodeLoop::MediaEncodeLoop(VideoFramePool &video, AudioChunkPool &audio,
				 PacketQueue &packets)
	: videoPool(video), audioPool(audio), queue(packets)
{
	videoSink = [this](AVPacket *packet) { QueuePacket(packet, true); };
	audioSink = [this](AVPacket *packet) { QueuePacket(packet, false); };
}

bool MediaEncodeLoop::Open(const MediaSettings &settings, std::string *error)
{
	frameDivisor = std::max(1u, settings.frameDivisor);
	sampleRate = settings.sampleRate;
	fps = settings.EncodedFps();
	haveStart = false;
	startTs = 0;
	rawFrames = 0;
	lastPts = -1;
	sawStopFrame = false;
	stopAskedAt = 0;
	return videoEncoder.Open(settings, error) && audioEncoder.Open(settings, error);
}

void MediaEncodeLoop::Rearm()
{
	{
		std::lock_guard<std::mutex> lock(wakeMutex);
		signalled = false;
	}
	stopRequested = false;
	stopTs = 0;
	aborted = false;
	pendingKbps = 0;
	dropped = 0;
}

void MediaEncodeLoop::Close()
{
	videoEncoder.Close();
	audioEncoder.Close();
}

void MediaEncodeLoop::Wake()
{
	{
		std::lock_guard<std::mutex> lock(wakeMutex);
		signalled = true;
	}
	wake.notify_one();
}

void MediaEncodeLoop::RequestStop(uint64_t ts)
{
	// The time is stored before the flag, so a thread that sees stopRequested also sees this
	// stop's time.
	stopTs = ts;
	stopRequested = true;
	Wake();
}

void MediaEncodeLoop::Abort()
{
	aborted = true;
	Wake();
}

// Encoder thread.
void MediaEncodeLoop::QueuePacket(AVPacket *packet, bool video)
{
	AVRational base = video ? videoEncoder.Context()->time_base
				: audioEncoder.Context()->time_base;
	int64_t at = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
	// A frame lasts one tick of the video time base; the MP4 fragments want to know.
	if (video && packet->duration == 0)
		packet->duration = 1;
	dropped += queue.Push(packet, video, av_rescale_q(at, base, AV_TIME_BASE_Q));
}

// Encoder thread.
bool MediaEncodeLoop::Run()
{
	for (;;) {
		{
			std::unique_lock<std::mutex> lock(wakeMutex);
			// Wakes by itself after a stop, to end a wait for a frame that never comes.
			wake.wait_for(lock, std::chrono::milliseconds(50), [this] { return signalled; });
			// A Wake that comes during the encoding below sets this again, so the next wait
			// returns at once.
			signalled = false;
		}
		if (aborted)
			return true;
		// Taking and clearing in one step applies a new rate once; of several set between passes,
		// the last wins.
		int kbps = pendingKbps.exchange(0);
		if (kbps > 0)
			videoEncoder.SetBitrate(kbps);
		if (!EncodeQueuedVideo() || !EncodeQueuedAudio()) {
			queue.Close();
			return false;
		}
		// Checked after the pass, so frames already queued are encoded before the drain.
		if (stopRequested && StopDue())
			return Drain();
	}
}

bool MediaEncodeLoop::StopDue()
{
	if (stopAskedAt == 0)
		stopAskedAt = av_gettime_relative();
	return stopTs == 0 || sawStopFrame || av_gettime_relative() - stopAskedAt > stopWaitUs;
}

bool MediaEncodeLoop::Drain()
{
	bool ok = videoEncoder.Encode(nullptr, videoSink) && audioEncoder.Encode(true, audioSink);
	queue.Close();
	return ok;
}

bool MediaEncodeLoop::EncodeQueuedVideo()
{
	uint64_t ts = 0;
	int slot = -1;
	while (AVFrame *frame = videoPool.Take(ts, slot)) {
		uint64_t stopAt = stopTs;
		// A frame past the stop does not advance rawFrames. With a divisor of 2, raw frames 0, 2
		// and 4 are encoded.
		bool skip = (stopRequested && stopAt != 0 && ts >= stopAt) ||
			    rawFrames++ % frameDivisor != 0;
		if (stopRequested && stopAt != 0 && ts >= stopAt)
			sawStopFrame = true;
		if (skip) {
			videoPool.Give(slot);
			continue;
		}
		if (!haveStart) {
			haveStart = true;
			startTs = ts;
		}
		// Counts ticks of the encoded rate: 100 ms after the start at 30 fps gives 3. If the next
		// frame also rounds to 3 it becomes 4, as pts must keep rising.
		int64_t pts = std::llround(double(ts - startTs) * fps / 1e9);
		if (pts <= lastPts)
			pts = lastPts + 1;
		lastPts = pts;
		frame->pts = pts;
		// Asked only for frames that get encoded, so a skipped one cannot use up the request.
		frame->pict_type =
			queue.TakeKeyframeRequest() ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
		bool ok = videoEncoder.Encode(frame, videoSink);
		videoPool.Give(slot);
		if (!ok)
			return false;
	}
	return true;
}

bool MediaEncodeLoop::EncodeQueuedAudio()
{
	// Chunks this far off the running sample count are taken as they come.
	const int64_t tolerance = sampleRate / 100;
	const int channels = audioEncoder.Context()->ch_layout.nb_channels;
	const float *planes[8] = {};
	for (int slot = audioPool.Take(); slot >= 0; slot = audioPool.Take()) {
		uint64_t ts = audioPool.Timestamp(slot);
		int64_t frames = audioPool.Frames(slot);
		uint64_t stopAt = stopTs;
		// Audio before the first video frame has no place on the time line yet.
		if (!haveStart || (stopRequested && stopAt != 0 && ts >= stopAt)) {
			audioPool.Give(slot);
			continue;
		}
		// Converted before subtracting, so a chunk older than startTs gives a negative position
		// instead of wrapping.
		int64_t at = std::llround((double(ts) - double(startTs)) * sampleRate / 1e9);
		int64_t expected = audioEncoder.SamplesWritten();
		int64_t skip = 0;
		// At 48000 Hz the tolerance is 480 samples. With 48000 expected, a 1024-sample chunk at
		// 47000 overlaps by 1000 and only its last 24 are written; one at 50000 first has the
		// 2000-sample gap filled, at most one second per chunk.
		if (at < expected - tolerance)
			skip = std::min(frames, expected - at);
		else if (at > expected + tolerance)
			audioEncoder.Write(nullptr, uint32_t(std::min<int64_t>(at - expected, sampleRate)));
		if (skip < frames) {
			for (int c = 0; c < channels && c < 8; ++c)
				planes[c] = audioPool.Plane(slot, c) + skip;
			audioEncoder.Write(planes, uint32_t(frames - skip));
		}
		audioPool.Give(slot);
		if (!audioEncoder.Encode(false, audioSink))
			return false;
	}
	return true;
}
