/*
 * Maps libavformat's negative error codes to libobs stop codes with one function for each failing
 * step, because the same error can mean different things at different steps. The two file
 * functions share IsNoSpace, so a full disk reads the same in both.
 */
#include "StopCodes.h"

extern "C" {
#include <libavutil/error.h>
}

#include <obs-defs.h>

#include <cerrno>

namespace
{

bool IsNoSpace(int averror)
{
	// EFBIG: the file may grow no further (a file size limit), as good as a full disk.
	return averror == AVERROR(ENOSPC) || averror == AVERROR(EDQUOT) ||
	       averror == AVERROR(EFBIG);
}

} // namespace

int StopCodeForFileOpen(int averror)
{
	if (IsNoSpace(averror))
		return OBS_OUTPUT_NO_SPACE;
	switch (averror) {
	case AVERROR(ENOENT):
	case AVERROR(ENOTDIR):
	case AVERROR(EACCES):
	case AVERROR(EPERM):
	case AVERROR(EROFS):
	case AVERROR(EISDIR):
	case AVERROR(ENAMETOOLONG):
	case AVERROR(EINVAL):
		return OBS_OUTPUT_BAD_PATH;
	default:
		return OBS_OUTPUT_ERROR;
	}
}

int StopCodeForFileWrite(int averror)
{
	// The path was good enough to open, so path errors have no code of their own here.
	return IsNoSpace(averror) ? OBS_OUTPUT_NO_SPACE : OBS_OUTPUT_ERROR;
}

int StopCodeForConnect(int averror)
{
	switch (averror) {
	case AVERROR(ECONNREFUSED):
	case AVERROR(ETIMEDOUT):
	case AVERROR(EHOSTUNREACH):
	case AVERROR(ENETUNREACH):
	case AVERROR(EADDRNOTAVAIL):
	// The code a call returns when the interrupt callback ends it; Muxer also passes it for a
	// connect that was stopped.
	case AVERROR_EXIT:
		return OBS_OUTPUT_CONNECT_FAILED;
	default:
		return OBS_OUTPUT_INVALID_STREAM;
	}
}

std::string AvErrorText(int averror)
{
	char text[AV_ERROR_MAX_STRING_SIZE] = {};
	// The result can be ignored: for an unknown code av_strerror still fills in a generic text.
	av_strerror(averror, text, sizeof(text));
	return text;
}
