#include "VideoEncoder.h"
#include "MediaSettings.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <string>

VideoEncoder::~VideoEncoder()
{
	Close();
}

void VideoEncoder::Close()
{
	avcodec_free_context(&context);
}

bool VideoEncoder::Open(const MediaSettings &settings, std::string *error)
{
	Close();
	const AVCodec *codec = avcodec_find_encoder_by_name("libx264");
	if (!codec) {
		*error = "libx264 is not available in libavcodec";
		return false;
	}
	context = avcodec_alloc_context3(codec);
	if (!context) {
		*error = "out of memory";
		return false;
	}

	// Frame rate in the units libobs delivers, less the frames we leave out.
	AVRational rate = av_d2q(settings.EncodedFps(), 1000000);
	context->width = int(settings.width);
	context->height = int(settings.height);
	context->pix_fmt = AV_PIX_FMT_NV12;
	context->time_base = av_inv_q(rate);
	context->framerate = rate;
	context->gop_size = std::max(1, int(settings.EncodedFps() * settings.keyframeSec + 0.5));
	context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
	context->color_range = AVCOL_RANGE_MPEG;
	context->colorspace = AVCOL_SPC_BT709;
	context->color_primaries = AVCOL_PRI_BT709;
	context->color_trc = AVCOL_TRC_BT709;

	int64_t bitsPerSecond = int64_t(settings.videoKbps) * 1000;
	switch (settings.rateControl) {
	case RateControl::CBR:
		// Constant also over a still picture: libx264 pads what the picture does not
		// need with filler data, as its HRD's constant-bitrate mode does. The HRD itself
		// would forbid a new bitrate while the encoder runs; filler alone allows it.
		context->bit_rate = bitsPerSecond;
		context->rc_max_rate = bitsPerSecond;
		context->rc_buffer_size = int(bitsPerSecond);
		av_opt_set(context->priv_data, "x264-params", "filler=1", 0);
		break;
	case RateControl::VBR:
		context->bit_rate = bitsPerSecond;
		break;
	case RateControl::CRF:
		// Quality first, with the bitrate as a ceiling so a stream still fits the link.
		av_opt_set_double(context->priv_data, "crf", settings.crf, 0);
		context->rc_max_rate = bitsPerSecond;
		context->rc_buffer_size = int(bitsPerSecond);
		break;
	}
	rateControlKbps = settings.videoKbps;

	if (av_opt_set(context->priv_data, "preset", settings.preset.c_str(), 0) < 0) {
		*error = "unknown x264 preset '" + settings.preset + "'";
		Close();
		return false;
	}
	// Key frames forced after a congestion drop must be IDR frames, where a player can
	// start again.
	av_opt_set_int(context->priv_data, "forced-idr", 1, 0);

	int code = avcodec_open2(context, codec, nullptr);
	if (code < 0) {
		char text[AV_ERROR_MAX_STRING_SIZE] = {};
		av_strerror(code, text, sizeof(text));
		*error = std::string("libx264 did not open: ") + text;
		Close();
		return false;
	}
	return true;
}

bool VideoEncoder::Encode(AVFrame *frame, const PacketSink &sink)
{
	int code = avcodec_send_frame(context, frame);
	if (code < 0)
		return false;
	for (;;) {
		AVPacket *packet = av_packet_alloc();
		if (!packet)
			return false;
		code = avcodec_receive_packet(context, packet);
		if (code < 0) {
			av_packet_free(&packet);
			return code == AVERROR(EAGAIN) || code == AVERROR_EOF;
		}
		sink(packet);
	}
}
void VideoEncoder::SetBitrate(int kbps)
{
	if (!context || kbps <= 0 || kbps == rateControlKbps)
		return;
	int64_t bitsPerSecond = int64_t(kbps) * 1000;
	if (context->bit_rate)
		context->bit_rate = bitsPerSecond;
	if (context->rc_max_rate) {
		context->rc_max_rate = bitsPerSecond;
		context->rc_buffer_size = int(bitsPerSecond);
	}
	rateControlKbps = kbps;
}
