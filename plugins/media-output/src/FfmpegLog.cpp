/*
 * Installs one process-wide FFmpeg log callback, which formats each message of warning level or
 * worse into a fixed buffer, strips its line ending and hands it to blog.
 */
#include "FfmpegLog.h"

extern "C" {
#include <libavutil/log.h>
}

#include <util/base.h>

#include <cstdarg>
#include <cstring>
#include <mutex>

namespace
{

// Any thread FFmpeg logs on.
void Forward(void *object, int level, const char *format, va_list args)
{
	// FFmpeg's level numbers grow with verbosity, so a larger one is less severe.
	if (level > AV_LOG_WARNING)
		return;
	char line[1024];
	int prefix = 1;
	av_log_format_line2(object, level, format, args, line, sizeof(line), &prefix);
	size_t length = strlen(line);
	while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r'))
		line[--length] = '\0';
	if (length > 0)
		blog(level <= AV_LOG_ERROR ? LOG_WARNING : LOG_INFO, "[media-output]: ffmpeg: %s",
		     line);
}

} // namespace

void RouteFfmpegLog()
{
	static std::once_flag once;
	std::call_once(once, [] { av_log_set_callback(Forward); });
}
