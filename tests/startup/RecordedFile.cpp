/*
 * Reads a video file from start to end with libavformat and libavcodec and sums it up in one
 * RecordedFile. Each packet of the chosen video stream that has a time widens the measured span,
 * and the decoder's frames are counted and, up to 2.5 seconds in, turned into a picture. Failures
 * to open, decode or read to the end are told in the error field.
 */
#include "RecordedFile.h"

#include <QtGlobal>


extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
}

namespace
{

// Every other pixel of a 4:2:0 frame (planar or NV12), BT.601 limited range.
QImage Picture(const AVFrame *frame)
{
	const bool nv12 = frame->format == AV_PIX_FMT_NV12;
	if (!nv12 && frame->format != AV_PIX_FMT_YUV420P && frame->format != AV_PIX_FMT_YUVJ420P)
		return QImage();
	QImage picture(frame->width / 2, frame->height / 2, QImage::Format_RGB32);
	auto clamp = [](double value) { return qBound(0, int(value + 0.5), 255); };
	for (int y = 0; y < picture.height(); y++)
		for (int x = 0; x < picture.width(); x++) {
			// Chroma has half the luma's resolution, so pixel (x, y) here takes luma (2x, 2y) and
			// chroma (x, y); NV12 stores U and V as neighbouring bytes.
			const double luma = frame->data[0][2 * y * frame->linesize[0] + 2 * x];
			double u, v;
			if (nv12) {
				const uint8_t *uv = frame->data[1] + y * frame->linesize[1] + x * 2;
				u = uv[0];
				v = uv[1];
			} else {
				u = frame->data[1][y * frame->linesize[1] + x];
				v = frame->data[2][y * frame->linesize[2] + x];
			}
			// Luma runs from 16 to 235: with neutral chroma of 128, 16 gives 0 and 235 gives
			// 254.9, rounded to 255.
			const double c = (luma - 16) * 1.164;
			picture.setPixel(x, y,
					 qRgb(clamp(c + 1.596 * (v - 128)),
					      clamp(c - 0.392 * (u - 128) - 0.813 * (v - 128)),
					      clamp(c + 2.017 * (u - 128))));
		}
	return picture;
}

} // namespace

RecordedFile ReadRecordedFile(const QString &path)
{
	RecordedFile result;
	AVFormatContext *format = nullptr;
	if (avformat_open_input(&format, path.toUtf8().constData(), nullptr, nullptr) < 0) {
		result.error = "cannot open";
		return result;
	}
	AVCodecContext *decoder = nullptr;
	AVPacket *packet = av_packet_alloc();
	AVFrame *frame = av_frame_alloc();
	const int stream = avformat_find_stream_info(format, nullptr) < 0
				   ? -1
				   : av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
	const AVCodec *codec = nullptr;
	if (stream >= 0)
		codec = avcodec_find_decoder(format->streams[stream]->codecpar->codec_id);
	if (codec) {
		decoder = avcodec_alloc_context3(codec);
		avcodec_parameters_to_context(decoder, format->streams[stream]->codecpar);
		if (avcodec_open2(decoder, codec, nullptr) < 0)
			codec = nullptr;
	}
	if (!codec) {
		result.error = "no video to decode";
	} else {
		const AVRational base = format->streams[stream]->time_base;
		int64_t first = AV_NOPTS_VALUE, last = AV_NOPTS_VALUE;
		int read;
		while ((read = av_read_frame(format, packet)) >= 0 || read == AVERROR(EAGAIN)) {
			if (packet->stream_index == stream) {
				const int64_t start = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
				if (start != AV_NOPTS_VALUE) {
					// Packets come in decoding order, which can differ from display order: starts
					// of 0, 3, 1, 2 with a duration of 1 give a span from 0 to 4.
					if (first == AV_NOPTS_VALUE || start < first)
						first = start;
					if (last == AV_NOPTS_VALUE || start + packet->duration > last)
						last = start + packet->duration;
				}
				if (avcodec_send_packet(decoder, packet) == 0)
					while (avcodec_receive_frame(decoder, frame) == 0) {
						result.decodedFrames++;
						// The picture 2.5 seconds in (or the last before).
						const int64_t at = frame->best_effort_timestamp;
						// Each frame up to 2.5 seconds replaces the one before: with millisecond
						// timestamps, offset 2500 is still taken and 2533 is not. The first
						// picture is taken whatever its time, so a late start still yields one.
						if (result.middleFrame.isNull() ||
						    (at != AV_NOPTS_VALUE && first != AV_NOPTS_VALUE &&
						     double(at - first) * av_q2d(base) <= 2.5))
							result.middleFrame = Picture(frame);
					}
			}
			av_packet_unref(packet);
		}
		if (read != AVERROR_EOF)
			result.error = "the file ends in a broken packet";
		if (first != AV_NOPTS_VALUE)
			result.videoSeconds = double(last - first) * av_q2d(base);
	}
	av_frame_free(&frame);
	av_packet_free(&packet);
	// The decoder is still null when no codec was found; avcodec_free_context accepts that.
	avcodec_free_context(&decoder);
	avformat_close_input(&format);
	return result;
}
