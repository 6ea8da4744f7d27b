#include "MediaPipeline.h"
#include "FfmpegLog.h"

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/time.h>
}

#include <obs-defs.h>
#include <util/base.h>
#include <util/threading.h>

#include <algorithm>

namespace
{

// Raw frames that may wait for the encoder: a third of a second at 30 fps, enough for a
// busy moment of the machine, not a backlog.
const size_t videoSlots = 10;
const size_t audioChunks = 64;
// A file drops nothing unless its disk stalls for this long.
const int fileBacklogMs = 10000;
// After a stop, what is queued for a stream gets this long to leave.
const int streamDrainMs = 3000;
// FFmpeg's RTMP client does not wait for the server's answer to its publish: a server
// that refuses the stream closes the connection, which the first writes find. Nothing
// leaves before the first video packet (the muxer interleaves), and that waits for the
// encoder's lookahead, a second or more at low frame rates. A stream lost before its
// first video packet, or this soon after it, was refused, not lost.
const int64_t publishAnswerUs = 500000;

// The stream's name often is its key: logs show the server and application only.
std::string LoggableTarget(const MediaSettings &settings)
{
	if (!settings.IsStream())
		return settings.target;
	size_t app = settings.target.find('/', settings.target.find("://") + 3);
	size_t name = app == std::string::npos ? app : settings.target.find('/', app + 1);
	return name == std::string::npos ? settings.target : settings.target.substr(0, name) + "/…";
}

} // namespace

MediaPipeline::MediaPipeline(Listener *l)
	: listener(l), encodeLoop(videoPool, audioPool, packets)
{
	RouteFfmpegLog();
}

MediaPipeline::~MediaPipeline()
{
	Shutdown();
}

bool MediaPipeline::Start(const MediaSettings &wanted)
{
	std::lock_guard<std::mutex> lock(threadMutex);
	// The run that is reporting its end calls no Start of its own thread.
	if (Busy() || writer.get_id() == std::this_thread::get_id())
		return false;
	JoinThreads();
	settings = wanted;
	streaming = settings.IsStream();
	accepting = false;
	stopRequested = false;
	stopTs = 0;
	poolDrops = 0;
	connectMs = 0;
	encoderFailed = false;
	encodeLoop.Rearm();
	muxer.Rearm();
	packets.Reset(settings.IsStream() ? settings.dropThresholdMs
					  : std::max(settings.dropThresholdMs, fileBacklogMs));
	// From here a Stop counts, even before the writer thread gets going.
	{
		std::lock_guard<std::mutex> report(reportMutex);
		runOpen = true;
	}
	writer = std::thread(&MediaPipeline::RunWriter, this);
	return true;
}

bool MediaPipeline::Busy() const
{
	std::lock_guard<std::mutex> lock(reportMutex);
	return runOpen;
}

bool MediaPipeline::Stop(uint64_t ts)
{
	std::lock_guard<std::mutex> lock(reportMutex);
	if (!runOpen)
		return false;
	if (stopRequested.exchange(true))
		return true;
	stopTs = ts;
	encodeLoop.RequestStop(ts);
	// A connect in progress ends now; a stream being drained gets a little time.
	if (!accepting)
		muxer.Interrupt();
	muxer.GiveUpAfter(streamDrainMs);
	return true;
}

void MediaPipeline::Shutdown()
{
	std::lock_guard<std::mutex> lock(threadMutex);
	stopRequested = true;
	accepting = false;
	encodeLoop.Abort();
	packets.Abort();
	muxer.Interrupt();
	JoinThreads();
}

void MediaPipeline::JoinThreads()
{
	if (writer.joinable())
		writer.join();
	if (encoder.joinable())
		encoder.join();
}

bool MediaPipeline::PushVideo(const uint8_t *const planes[], const uint32_t linesize[],
			      uint64_t ts)
{
	if (!accepting)
		return false;
	bool taken = videoPool.Put(planes, linesize, ts);
	if (!taken)
		++poolDrops;
	encodeLoop.Wake();
	return taken;
}

bool MediaPipeline::PushAudio(const uint8_t *const planes[], uint32_t frames, uint64_t ts)
{
	if (!accepting)
		return false;
	bool taken = audioPool.Put(planes, frames, ts, settings.sampleRate);
	encodeLoop.Wake();
	return taken;
}

int MediaPipeline::DroppedFrames() const
{
	return poolDrops.load() + encodeLoop.DroppedFrames();
}

void MediaPipeline::End(int code, const std::string &message)
{
	accepting = false;
	encodeLoop.Close();
	{
		std::lock_guard<std::mutex> lock(reportMutex);
		runOpen = false;
	}
	if (code == OBS_OUTPUT_SUCCESS) {
		blog(LOG_INFO,
		     "[media-output]: '%s' ended, %llu bytes; frames dropped: %d waiting for the "
		     "encoder, %d for the link",
		     LoggableTarget(settings).c_str(), (unsigned long long)muxer.BytesWritten(),
		     poolDrops.load(), encodeLoop.DroppedFrames());
		listener->OnFinished();
	} else {
		blog(LOG_WARNING, "[media-output]: '%s' stopped with code %d: %s",
		     LoggableTarget(settings).c_str(), code, message.c_str());
		listener->OnFailed(code, message);
	}
}

// Writer thread.
void MediaPipeline::RunWriter()
{
	os_set_thread_name("media-write");
	blog(LOG_INFO, "[media-output]: opening '%s' (%ux%u, %.2f fps, %d kbps %s)",
	     LoggableTarget(settings).c_str(), settings.width, settings.height,
	     settings.EncodedFps(), settings.videoKbps, settings.preset.c_str());
	std::string error;
	if (!encodeLoop.Open(settings, &error))
		return End(OBS_OUTPUT_ERROR, error);
	if (!videoPool.Allocate(settings.width, settings.height, videoSlots))
		return End(OBS_OUTPUT_ERROR, "out of memory for video frames");
	audioPool.Allocate(settings.channels, audioChunks);

	int64_t connectStart = av_gettime_relative();
	int code = muxer.Open(settings, encodeLoop.VideoContext(), encodeLoop.AudioContext(), &error);
	// A stop while connecting is a stop, not a failure.
	if (code != OBS_OUTPUT_SUCCESS)
		return End(stopRequested ? OBS_OUTPUT_SUCCESS : code, error);
	int64_t connectedAt = av_gettime_relative();
	connectMs = int((connectedAt - connectStart) / 1000);
	if (stopRequested) {
		muxer.Close();
		return End(OBS_OUTPUT_SUCCESS, "");
	}

	encoder = std::thread([this] {
		os_set_thread_name("media-encode");
		encoderFailed = !encodeLoop.Run();
	});
	accepting = true;
	abandonReason.clear();
	listener->OnStarted();
	if (!abandonReason.empty() && !stopRequested) {
		code = OBS_OUTPUT_ERROR;
		error = abandonReason;
	}

	bool video = false;
	int64_t firstVideoAt = 0;
	while (code == OBS_OUTPUT_SUCCESS) {
		AVPacket *packet = packets.Pop(video);
		if (!packet)
			break;
		code = muxer.Write(packet, video, &error);
		av_packet_free(&packet);
		if (code == OBS_OUTPUT_SUCCESS && !firstVideoAt && video)
			firstVideoAt = av_gettime_relative();
	}
	accepting = false;
	if (code == OBS_OUTPUT_DISCONNECTED && !stopRequested &&
	    (!firstVideoAt || av_gettime_relative() - firstVideoAt < publishAnswerUs)) {
		code = OBS_OUTPUT_INVALID_STREAM;
		error = "the server refused the stream (" + error + ")";
	}
	if (code != OBS_OUTPUT_SUCCESS) {
		encodeLoop.Abort();
		packets.Abort();
		encoder.join();
		muxer.Close();
		// A stream that could not deliver its last packets after a stop still stopped.
		bool streamStopped = settings.IsStream() && stopRequested;
		return End(streamStopped ? OBS_OUTPUT_SUCCESS : code, error);
	}
	encoder.join();
	code = muxer.Finish(&error);
	if (code == OBS_OUTPUT_SUCCESS && encoderFailed) {
		code = OBS_OUTPUT_ERROR;
		error = "the encoder failed";
	}
	if (code != OBS_OUTPUT_SUCCESS && settings.IsStream() && stopRequested)
		code = OBS_OUTPUT_SUCCESS;
	End(code, error);
}
