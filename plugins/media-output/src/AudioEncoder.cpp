/*
 * Encodes planar float audio to AAC. Samples of arbitrary length gather in a FIFO, are cut into
 * frames of the encoder's size, and the resulting packets go to the caller's sink. Open must
 * succeed before anything is written or encoded, and draining ends the stream until the encoder is
 * opened again.
 */
#include "AudioEncoder.h"
#include "MediaSettings.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
}

#include <vector>

AudioEncoder::~AudioEncoder()
{
	Close();
}

void AudioEncoder::Close()
{
	avcodec_free_context(&context);
	if (fifo)
		av_audio_fifo_free(fifo);
	// The two other free calls null their pointers themselves; the FIFO's must be cleared by hand
	// so that a second Close does nothing.
	fifo = nullptr;
	av_frame_free(&frame);
	written = sent = 0;
	drained = false;
}

bool AudioEncoder::Open(const MediaSettings &settings, std::string *error)
{
	Close();
	const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
	if (!codec) {
		*error = "no AAC encoder in libavcodec";
		return false;
	}
	context = avcodec_alloc_context3(codec);
	if (!context) {
		*error = "out of memory";
		return false;
	}
	context->sample_fmt = AV_SAMPLE_FMT_FLTP;
	context->sample_rate = int(settings.sampleRate);
	av_channel_layout_default(&context->ch_layout, settings.channels);
	context->bit_rate = int64_t(settings.audioKbps) * 1000;
	context->time_base = AVRational{1, int(settings.sampleRate)};
	// Puts the codec configuration in the context's extradata, where a container's header can take
	// it; it must be set before opening.
	context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
	int code = avcodec_open2(context, codec, nullptr);
	if (code < 0) {
		*error = "the AAC encoder did not open";
		Close();
		return false;
	}

	// The encoder's frame size is known only after opening. The FIFO starts with room for eight
	// frames and grows when a write needs more.
	fifo = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, settings.channels,
				   context->frame_size * 8);
	frame = av_frame_alloc();
	if (!fifo || !frame) {
		*error = "out of memory";
		Close();
		return false;
	}
	frame->format = AV_SAMPLE_FMT_FLTP;
	frame->nb_samples = context->frame_size;
	frame->sample_rate = context->sample_rate;
	av_channel_layout_copy(&frame->ch_layout, &context->ch_layout);
	if (av_frame_get_buffer(frame, 0) < 0) {
		*error = "out of memory";
		Close();
		return false;
	}
	return true;
}

void AudioEncoder::Write(const float *const planes[], uint32_t frames)
{
	int channels = context->ch_layout.nb_channels;
	if (planes) {
		av_audio_fifo_write(fifo, reinterpret_cast<void **>(const_cast<float **>(planes)),
				    int(frames));
	} else {
		std::vector<float> silence(frames, 0.0f);
		// All channels can point to the same zeros because the FIFO only reads them.
		std::vector<float *> silent(size_t(channels), silence.data());
		av_audio_fifo_write(fifo, reinterpret_cast<void **>(silent.data()), int(frames));
	}
	written += frames;
}

bool AudioEncoder::SendFrame(int frames, const PacketSink &sink)
{
	// The encoder may still hold the previous frame's buffer, so it must be made writable before
	// new samples go in.
	if (av_frame_make_writable(frame) < 0)
		return false;
	frame->nb_samples = frames;
	av_audio_fifo_read(fifo, reinterpret_cast<void **>(frame->data), frames);
	// The time base is one sample, so with 1024-sample frames the stamps run 0, 1024, 2048.
	frame->pts = sent;
	sent += frames;
	return avcodec_send_frame(context, frame) >= 0 && ReceiveAll(sink);
}

bool AudioEncoder::ReceiveAll(const PacketSink &sink)
{
	for (;;) {
		AVPacket *packet = av_packet_alloc();
		if (!packet)
			return false;
		int code = avcodec_receive_packet(context, packet);
		if (code < 0) {
			av_packet_free(&packet);
			// Wanting more input or having reached the end is the normal way out; other codes are
			// errors.
			return code == AVERROR(EAGAIN) || code == AVERROR_EOF;
		}
		sink(packet);
	}
}

bool AudioEncoder::Encode(bool drain, const PacketSink &sink)
{
	int size = context->frame_size;
	// With 2500 samples queued and a frame size of 1024, two frames are sent and 452 samples wait
	// for more input or the drain.
	while (av_audio_fifo_size(fifo) >= size) {
		if (!SendFrame(size, sink))
			return false;
	}
	if (drain && !drained) {
		int rest = av_audio_fifo_size(fifo);
		if (rest > 0 && !SendFrame(rest, sink))
			return false;
		// The null frame puts the encoder into its end state and may be sent only once, so later
		// drain calls skip this block.
		drained = true;
		return avcodec_send_frame(context, nullptr) >= 0 && ReceiveAll(sink);
	}
	return true;
}
