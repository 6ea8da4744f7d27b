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

std::string ErrorText(int code)
{
	char text[AV_ERROR_MAX_STRING_SIZE] = {};
	av_strerror(code, text, sizeof(text));
	return text;
}

int PastDeadline(void *opaque)
{
	return os_gettime_ns() > *static_cast<uint64_t *>(opaque) ? 1 : 0;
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
		error = ErrorText(code);
		return false;
	}
	code = avformat_find_stream_info(format, nullptr);
	if (code < 0) {
		error = ErrorText(code);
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
		AVRational rate =
		    stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
		if (rate.num > 0 && rate.den > 0)
			info.fps = (rate.num + rate.den / 2) / rate.den;
	}
	avformat_close_input(&format);
	return true;
}
