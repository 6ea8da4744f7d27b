/*
 * Passes decoded FFmpeg frames to a libobs source as asynchronous video and audio. A picture keeps
 * its format when libobs has an equal one and is otherwise converted to I420, then goes out with
 * its range and colour matrix. Sound is never converted: a format or channel count without a
 * libobs match is refused with a reason. The scaler and the converted frame are kept between calls
 * and reused.
 */
#include "MediaFrameOutput.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
#include <libswscale/swscale.h>
}

namespace
{

// False means that the picture has to be converted. The YUVJ formats have the same memory layout
// as their YUV partners and differ only in using the full value range, so they set the flag and
// fall through.
bool ObsVideoFormat(int format, video_format &out, bool &fullRange)
{
	fullRange = false;
	switch (format) {
	case AV_PIX_FMT_YUVJ420P:
		fullRange = true;
		[[fallthrough]];
	case AV_PIX_FMT_YUV420P:
		out = VIDEO_FORMAT_I420;
		return true;
	case AV_PIX_FMT_NV12:
		out = VIDEO_FORMAT_NV12;
		return true;
	case AV_PIX_FMT_YUYV422:
		out = VIDEO_FORMAT_YUY2;
		return true;
	case AV_PIX_FMT_UYVY422:
		out = VIDEO_FORMAT_UYVY;
		return true;
	case AV_PIX_FMT_YVYU422:
		out = VIDEO_FORMAT_YVYU;
		return true;
	case AV_PIX_FMT_YUVJ422P:
		fullRange = true;
		[[fallthrough]];
	case AV_PIX_FMT_YUV422P:
		out = VIDEO_FORMAT_I422;
		return true;
	case AV_PIX_FMT_YUVJ444P:
		fullRange = true;
		[[fallthrough]];
	case AV_PIX_FMT_YUV444P:
		out = VIDEO_FORMAT_I444;
		return true;
	case AV_PIX_FMT_YUVA420P:
		out = VIDEO_FORMAT_I40A;
		return true;
	case AV_PIX_FMT_GRAY8:
		out = VIDEO_FORMAT_Y800;
		fullRange = true;
		return true;
	case AV_PIX_FMT_RGBA:
		out = VIDEO_FORMAT_RGBA;
		return true;
	case AV_PIX_FMT_BGRA:
		out = VIDEO_FORMAT_BGRA;
		return true;
	case AV_PIX_FMT_BGR0:
		out = VIDEO_FORMAT_BGRX;
		return true;
	default:
		return false;
	}
}

// Formats ending in P hold each channel in a plane of its own, the others interleave all channels
// in the first plane; mixing the two up would scramble the sound. Others, such as double samples,
// return false.
bool ObsAudioFormat(int format, audio_format &out)
{
	switch (format) {
	case AV_SAMPLE_FMT_U8:
		out = AUDIO_FORMAT_U8BIT;
		return true;
	case AV_SAMPLE_FMT_S16:
		out = AUDIO_FORMAT_16BIT;
		return true;
	case AV_SAMPLE_FMT_S32:
		out = AUDIO_FORMAT_32BIT;
		return true;
	case AV_SAMPLE_FMT_FLT:
		out = AUDIO_FORMAT_FLOAT;
		return true;
	case AV_SAMPLE_FMT_U8P:
		out = AUDIO_FORMAT_U8BIT_PLANAR;
		return true;
	case AV_SAMPLE_FMT_S16P:
		out = AUDIO_FORMAT_16BIT_PLANAR;
		return true;
	case AV_SAMPLE_FMT_S32P:
		out = AUDIO_FORMAT_32BIT_PLANAR;
		return true;
	case AV_SAMPLE_FMT_FLTP:
		out = AUDIO_FORMAT_FLOAT_PLANAR;
		return true;
	default:
		return false;
	}
}

// Goes by the channel count alone, so three channels are taken as 2.1 whatever the file says of
// their positions. Seven, or more than eight, have no match.
bool ObsSpeakers(int channels, speaker_layout &out)
{
	switch (channels) {
	case 1:
		out = SPEAKERS_MONO;
		return true;
	case 2:
		out = SPEAKERS_STEREO;
		return true;
	case 3:
		out = SPEAKERS_2POINT1;
		return true;
	case 4:
		out = SPEAKERS_4POINT0;
		return true;
	case 5:
		out = SPEAKERS_4POINT1;
		return true;
	case 6:
		out = SPEAKERS_5POINT1;
		return true;
	case 8:
		out = SPEAKERS_7POINT1;
		return true;
	default:
		return false;
	}
}

video_colorspace ColourSpaceOf(const AVFrame *frame)
{
	switch (frame->colorspace) {
	case AVCOL_SPC_BT709:
		return VIDEO_CS_709;
	case AVCOL_SPC_BT470BG:
	case AVCOL_SPC_SMPTE170M:
	case AVCOL_SPC_FCC:
		return VIDEO_CS_601;
	// Any tag not listed above lands here as well: 720 lines or more give 709, a 480-line picture
	// gives 601.
	default: // untagged: what players assume by size
		return frame->height >= 720 ? VIDEO_CS_709 : VIDEO_CS_601;
	}
}

} // namespace

MediaFrameOutput::MediaFrameOutput(obs_source_t *source) : source(source) {}

MediaFrameOutput::~MediaFrameOutput()
{
	sws_freeContext(scaler);
	av_frame_free(&converted);
}

// The result belongs to this object and is overwritten by the next conversion, so callers must
// neither free nor keep it. Null means the conversion could not be set up.
const AVFrame *MediaFrameOutput::ConvertToI420(const AVFrame *frame)
{
	// The buffer fits one picture size only and is made anew when the size changes.
	if (!converted || converted->width != frame->width || converted->height != frame->height) {
		av_frame_free(&converted);
		converted = av_frame_alloc();
		converted->format = AV_PIX_FMT_YUV420P;
		converted->width = frame->width;
		converted->height = frame->height;
		if (av_frame_get_buffer(converted, 0) < 0) {
			av_frame_free(&converted);
			return nullptr;
		}
	}
	// Returns the same scaler while size and format stay equal, otherwise frees it and makes
	// another, so the old pointer must be replaced by the result.
	scaler = sws_getCachedContext(scaler, frame->width, frame->height,
				      AVPixelFormat(frame->format), frame->width, frame->height,
				      AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
	if (!scaler)
		return nullptr;
	sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, converted->data,
		  converted->linesize);
	converted->colorspace = frame->colorspace;
	converted->color_range = frame->color_range;
	return converted;
}

bool MediaFrameOutput::Video(const AVFrame *frame, uint64_t timestamp, std::string &problem)
{
	video_format format = VIDEO_FORMAT_NONE;
	bool fullRange = false;
	const AVFrame *shown = frame;
	if (!ObsVideoFormat(frame->format, format, fullRange)) {
		shown = ConvertToI420(frame);
		if (!shown) {
			const char *name = av_get_pix_fmt_name(AVPixelFormat(frame->format));
			problem = std::string("has pictures in ") + (name ? name : "a format") +
				  " that cannot be shown";
			return false;
		}
		format = VIDEO_FORMAT_I420;
	}
	// Tested apart from the format because a file can tag plain YUV as full range too.
	if (frame->color_range == AVCOL_RANGE_JPEG)
		fullRange = true;

	obs_source_frame2 out = {};
	// Only pointers are passed on, and planes the format does not use stay null. libobs copies the
	// picture during the output call, so the frame can be reused afterwards.
	for (int plane = 0; plane < MAX_AV_PLANES && plane < AV_NUM_DATA_POINTERS; ++plane) {
		out.data[plane] = shown->data[plane];
		out.linesize[plane] = uint32_t(shown->linesize[plane]);
	}
	out.width = uint32_t(frame->width);
	out.height = uint32_t(frame->height);
	out.timestamp = timestamp;
	out.format = format;
	out.range = fullRange ? VIDEO_RANGE_FULL : VIDEO_RANGE_PARTIAL;
	// The matrix depends on the range, so the range has to be settled first.
	video_format_get_parameters_for_format(ColourSpaceOf(frame), out.range, format,
					       out.color_matrix, out.color_range_min,
					       out.color_range_max);
	obs_source_output_video2(source, &out);
	return true;
}

bool MediaFrameOutput::Audio(const AVFrame *frame, uint64_t timestamp, std::string &problem)
{
	obs_source_audio out = {};
	if (!ObsAudioFormat(frame->format, out.format)) {
		const char *name = av_get_sample_fmt_name(AVSampleFormat(frame->format));
		problem = std::string("has sound in ") + (name ? name : "a format") +
			  " that cannot be played";
		return false;
	}
	if (!ObsSpeakers(frame->ch_layout.nb_channels, out.speakers)) {
		problem = "has sound of " + std::to_string(frame->ch_layout.nb_channels) +
			  " channels that cannot be played";
		return false;
	}
	for (int plane = 0; plane < MAX_AV_PLANES && plane < AV_NUM_DATA_POINTERS; ++plane)
		out.data[plane] = frame->data[plane];
	// Samples of one channel, not the total: 1024 stereo pairs count as 1024.
	out.frames = uint32_t(frame->nb_samples);
	out.samples_per_sec = uint32_t(frame->sample_rate);
	out.timestamp = timestamp;
	obs_source_output_audio(source, &out);
	return true;
}

void MediaFrameOutput::Clear()
{
	// A null frame makes libobs stop showing the last picture.
	obs_source_output_video(source, nullptr);
}
