#pragma once

#include <obs.h>

#include <string>

struct AVFrame;
struct SwsContext;

// Hands decoded frames to libobs: pictures in their own format where libobs takes it
// (converted to I420 otherwise), sound in its own sample format. libobs copies both, so
// nothing is allocated per frame here. Decode thread only.
class MediaFrameOutput
{
public:
	explicit MediaFrameOutput(obs_source_t *source);
	~MediaFrameOutput();
	MediaFrameOutput(const MediaFrameOutput &) = delete;
	MediaFrameOutput &operator=(const MediaFrameOutput &) = delete;

	// `timestamp` is on libobs's clock (os_gettime_ns). False for a frame that cannot be
	// shown or heard, with the reason in `problem`.
	bool Video(const AVFrame *frame, uint64_t timestamp, std::string &problem);
	bool Audio(const AVFrame *frame, uint64_t timestamp, std::string &problem);
	// The source shows nothing.
	void Clear();

private:
	const AVFrame *ConvertToI420(const AVFrame *frame);

	obs_source_t *source;
	SwsContext *scaler = nullptr;
	AVFrame *converted = nullptr;
};
