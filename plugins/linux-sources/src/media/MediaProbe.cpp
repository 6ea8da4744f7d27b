#include "MediaProbe.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <util/platform.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace
{

std::string ProbeErrorText(int code)
{
	char text[AV_ERROR_MAX_STRING_SIZE] = {};
	av_strerror(code, text, sizeof(text));
	return text;
}

int PastDeadline(void *opaque)
{
	return os_gettime_ns() > *static_cast<uint64_t *>(opaque) ? 1 : 0;
}

int FramesPerSecond(AVRational rate)
{
	return rate.num > 0 && rate.den > 0 ? (rate.num + rate.den / 2) / rate.den : 0;
}

// The values as the container's header gives them, without reading a packet; false when
// the header leaves one out (streams announced only by their packets, a picture size or
// frame rate the decoder has to find, no duration). The bit rate is the whole file's over
// its duration, as libavformat estimates it once it has read the streams.
bool InfoFromHeader(const AVFormatContext *format, int64_t fileSize, MediaInfo &info)
{
	if ((format->ctx_flags & AVFMTCTX_NOHEADER) || format->duration <= 0 || fileSize <= 0)
		return false;
	info = MediaInfo();
	info.bitrate = format->bit_rate > 0 ? format->bit_rate
					    : int64_t(double(fileSize) * 8.0 * AV_TIME_BASE /
						      double(format->duration));
	const AVStream *video = nullptr;
	for (unsigned i = 0; i < format->nb_streams; ++i) {
		const AVStream *stream = format->streams[i];
		if (stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO ||
		    (stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
			continue;
		// Which of several pictures is the main one takes the streams' packets.
		if (video)
			return false;
		video = stream;
	}
	if (!video)
		return true;
	info.width = video->codecpar->width;
	info.height = video->codecpar->height;
	info.fps = FramesPerSecond(video->avg_frame_rate.num > 0 ? video->avg_frame_rate
								  : video->r_frame_rate);
	return info.width > 0 && info.height > 0 && info.fps > 0;
}

} // namespace

bool ProbeMedia(const std::string &path, int timeoutMs, MediaInfo &info, std::string &error)
{
	struct stat file = {};
	if (stat(path.c_str(), &file) != 0) {
		error = std::strerror(errno);
		return false;
	}
	if (!S_ISREG(file.st_mode)) {
		error = "not a regular file";
		return false;
	}
	uint64_t deadline = os_gettime_ns() + uint64_t(timeoutMs) * 1000000;
	AVFormatContext *format = avformat_alloc_context();
	if (!format) {
		error = "out of memory";
		return false;
	}
	format->interrupt_callback.callback = PastDeadline;
	format->interrupt_callback.opaque = &deadline;
	int code = avformat_open_input(&format, path.c_str(), nullptr, nullptr);
	if (code < 0) {
		error = ProbeErrorText(code);
		return false;
	}
	// Most files say all of it in their header: reading the streams' first packets and
	// decoding a picture would take several times as long.
	if (InfoFromHeader(format, int64_t(file.st_size), info)) {
		avformat_close_input(&format);
		return true;
	}
	code = avformat_find_stream_info(format, nullptr);
	if (code < 0) {
		error = ProbeErrorText(code);
		avformat_close_input(&format);
		return false;
	}
	info = MediaInfo();
	info.bitrate = format->bit_rate > 0 ? format->bit_rate : 0;
	const int video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
	if (video >= 0 && !(format->streams[video]->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
		const AVStream *stream = format->streams[video];
		info.width = stream->codecpar->width;
		info.height = stream->codecpar->height;
		info.fps = FramesPerSecond(stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate
									  : stream->r_frame_rate);
	}
	avformat_close_input(&format);
	return true;
}
