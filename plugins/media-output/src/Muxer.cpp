/*
 * Turns encoded packets into an FLV or MP4 file, or an FLV stream over the network, through one
 * AVFormatContext. Open picks the container, adds the two streams and leaves the connection or
 * file and the header to OpenStream or OpenFile; Write then takes packets, and Finish or Close
 * ends the run. Blocking calls poll OnInterrupt, which reads the atomics that Interrupt,
 * GiveUpAfter and ArmDeadline set. The codec contexts are borrowed and must outlive the last
 * Write.
 */
#include "Muxer.h"
#include "MediaSettings.h"
#include "StopCodes.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/time.h>
}

#include <obs-defs.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace
{

const int sendBufferBytes = 256 * 1024;
// A stream's closing messages are a few bytes: a link that cannot take them in this long
// is gone, and the run's end waits no longer on it.
const int64_t closeTimeoutUs = 2000000;

} // namespace

Muxer::~Muxer()
{
	Close();
}

// libavformat polls this during blocking I/O, and nonzero makes the call give up. The current
// call's deadline and the run's giveUpAt are checked side by side, so the earlier one wins. Zero
// is tested apart because the clock is already past it: an unset limit would otherwise cancel at
// once.
int Muxer::OnInterrupt(void *opaque)
{
	auto *muxer = static_cast<Muxer *>(opaque);
	if (muxer->interrupted)
		return 1;
	int64_t now = av_gettime_relative();
	int64_t until = muxer->deadline.load();
	int64_t giveUp = muxer->giveUpAt.load();
	return (until != 0 && now > until) || (giveUp != 0 && now > giveUp);
}

void Muxer::ArmDeadline()
{
	// A timeoutMs of 10000 gives now plus 10,000,000 microseconds. A file gets 0, so a slow disk
	// is not timed out.
	deadline = stream ? av_gettime_relative() + int64_t(timeoutMs) * 1000 : 0;
}

void Muxer::Rearm()
{
	interrupted = false;
	giveUpAt = 0;
}

void Muxer::GiveUpAfter(int ms)
{
	if (stream)
		giveUpAt = av_gettime_relative() + int64_t(ms) * 1000;
}

int Muxer::Open(const MediaSettings &settings, const AVCodecContext *video,
		const AVCodecContext *audio, std::string *error)
{
	// Close leaves interrupted and giveUpAt alone, so an Interrupt that came before Open still
	// stops the connect.
	Close();
	bytes = 0;
	stream = settings.IsStream();
	target = settings.target;
	timeoutMs = settings.networkTimeoutMs;
	videoCodec = video;
	audioCodec = audio;

	const char *container = stream ? "flv" : settings.format.c_str();
	if (strcasecmp(container, "flv") != 0 && strcasecmp(container, "mp4") != 0) {
		*error = "unsupported container '" + settings.format + "'";
		return OBS_OUTPUT_UNSUPPORTED;
	}
	container = strcasecmp(container, "flv") == 0 ? "flv" : "mp4";
	if (avformat_alloc_output_context2(&format, nullptr, container, target.c_str()) < 0) {
		*error = "no muxer for '" + std::string(container) + "'";
		return OBS_OUTPUT_UNSUPPORTED;
	}
	format->interrupt_callback.callback = OnInterrupt;
	format->interrupt_callback.opaque = this;
	// Write relies on this order: stream 0 is video, stream 1 is audio.
	for (const AVCodecContext *codec : {video, audio}) {
		AVStream *st = avformat_new_stream(format, nullptr);
		if (!st || avcodec_parameters_from_context(st->codecpar, codec) < 0) {
			*error = "out of memory";
			Close();
			return OBS_OUTPUT_ERROR;
		}
		st->time_base = codec->time_base;
	}
	int code = stream ? OpenStream(error) : OpenFile(error);
	if (code != 0)
		Close();
	return code;
}

int Muxer::OpenStream(std::string *error)
{
	char protocol[16], host[256], path[1024];
	int port = -1;
	av_url_split(protocol, sizeof(protocol), nullptr, 0, host, sizeof(host), &port, path,
		     sizeof(path), target.c_str());
	// An rtmp address names an application and a stream: rtmp://host[:port]/app/name.
	const char *name = path[0] == '/' ? strchr(path + 1, '/') : nullptr;
	if (!host[0] || !name || !name[1]) {
		*error = "not a stream address (rtmp://host/app/name)";
		return OBS_OUTPUT_BAD_PATH;
	}

	// A modest send buffer: a stalled link shows as congestion within a second or two
	// instead of hiding in megabytes of kernel buffer.
	AVDictionary *options = nullptr;
	av_dict_set_int(&options, "send_buffer_size", sendBufferBytes, 0);
	ArmDeadline();
	int code = avio_open2(&format->pb, target.c_str(), AVIO_FLAG_WRITE,
			      &format->interrupt_callback, &options);
	av_dict_free(&options);
	if (code >= 0) {
		// The header gets a full timeout of its own, not what the connect left over.
		ArmDeadline();
		code = avformat_write_header(format, nullptr);
	}
	deadline = 0;
	if (code < 0) {
		*error = interrupted ? "stopped while connecting" : AvErrorText(code);
		return StopCodeForConnect(interrupted ? AVERROR_EXIT : code);
	}
	headerWritten = true;
	return 0;
}

int Muxer::OpenFile(std::string *error)
{
	struct stat before;
	// Asked before avio_open2, which creates a missing file and would hide the difference.
	bool existed = stat(target.c_str(), &before) == 0;
	int code = avio_open2(&format->pb, target.c_str(), AVIO_FLAG_WRITE,
			      &format->interrupt_callback, nullptr);
	if (code < 0) {
		*error = AvErrorText(code);
		return StopCodeForFileOpen(code);
	}
	struct stat after;
	createdFile = !existed && stat(target.c_str(), &after) == 0 && S_ISREG(after.st_mode);
	AVDictionary *options = nullptr;
	if (strcmp(format->oformat->name, "mp4") == 0) {
		// Fragments from key frame to key frame: a recording cut by a crash still plays
		// up to its last fragment.
		av_dict_set(&options, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
	}
	code = avformat_write_header(format, &options);
	av_dict_free(&options);
	if (code < 0) {
		*error = AvErrorText(code);
		return StopCodeForFileWrite(code);
	}
	headerWritten = true;
	// The header counts too, so a file's byte count is above zero before the first packet.
	bytes = uint64_t(avio_tell(format->pb));
	return 0;
}

int Muxer::Write(AVPacket *packet, bool video, std::string *error)
{
	const AVCodecContext *codec = video ? videoCodec : audioCodec;
	AVStream *st = format->streams[video ? 0 : 1];
	packet->stream_index = st->index;
	// Writing the header may change the time base Open asked for. FLV counts milliseconds, so a
	// time stamp of 30 in units of 1/60 s becomes 500.
	av_packet_rescale_ts(packet, codec->time_base, st->time_base);
	ArmDeadline();
	int code = av_interleaved_write_frame(format, packet);
	deadline = 0;
	if (code < 0) {
		*error = AvErrorText(code);
		return stream ? OBS_OUTPUT_DISCONNECTED : StopCodeForFileWrite(code);
	}
	// The interleaver may hold a packet back until the other stream catches up, so this count can
	// trail what was handed in.
	bytes = uint64_t(avio_tell(format->pb));
	return 0;
}

int Muxer::Finish(std::string *error)
{
	if (!format)
		return 0;
	int code = 0;
	if (headerWritten) {
		ArmDeadline();
		// Besides the trailer, this writes out the packets the interleaver still holds.
		code = av_write_trailer(format);
		deadline = 0;
		if (code >= 0 && format->pb) {
			// A failure to write the last buffered bytes shows only after the flush, in the
			// context's error field.
			avio_flush(format->pb);
			code = format->pb->error;
		}
	}
	Close();
	if (code < 0) {
		*error = AvErrorText(code);
		return stream ? OBS_OUTPUT_DISCONNECTED : StopCodeForFileWrite(code);
	}
	return 0;
}

void Muxer::Close()
{
	if (!format)
		return;
	// Only a file of our own making: the target may be a device or someone's file.
	bool removeFile = createdFile && !headerWritten && format->pb;
	if (stream)
		deadline = av_gettime_relative() + closeTimeoutUs;
	// The I/O context was opened here, so avformat_free_context would not close it; it has to go
	// while format still points to it.
	if (format->pb)
		avio_closep(&format->pb);
	deadline = 0;
	avformat_free_context(format);
	format = nullptr;
	if (removeFile)
		remove(target.c_str());
	headerWritten = false;
	createdFile = false;
}
