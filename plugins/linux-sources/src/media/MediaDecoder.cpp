/*
 * Opens a media file with FFmpeg and hands out its decoded pictures and sound one frame at a time.
 * Open connects the file reader to libavformat, picks the streams and opens their decoders; Next
 * then feeds packets to the decoders and returns what comes out, and TimeNs places each frame on a
 * clock that starts at zero. Seek moves the file position and resets the decoders and end flags
 * together. Damaged data does not stop playback; the first problem is kept as text.
 */
#include "MediaDecoder.h"

#include "MediaFileReader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
}

#include <string>
#include <vector>

namespace
{

const AVRational kNanoseconds = {1, 1000000000};
// Widened before multiplying; the result is 8192 * 8192 = 67108864 pixels.
const int64_t kMaxFramePixels = int64_t(MediaDecoder::maxFrameSide) * MediaDecoder::maxFrameSide;

std::string ErrorText(int code)
{
	char text[AV_ERROR_MAX_STRING_SIZE] = {};
	av_strerror(code, text, sizeof(text));
	return text;
}

// An empty function counts as not interrupted; a result of 1 makes libavformat give up its
// blocking call.
int InterruptCallback(void *opaque)
{
	auto *interrupted = static_cast<std::function<bool()> *>(opaque);
	return (*interrupted && (*interrupted)()) ? 1 : 0;
}

} // namespace

MediaDecoder::MediaDecoder() = default;

// The reader is a member and so is destroyed after this body: its I/O context must outlive
// avformat_close_input. The free functions accept null pointers, so an Open that stopped halfway
// is cleaned up here too.
MediaDecoder::~MediaDecoder()
{
	avcodec_free_context(&videoCodec);
	avcodec_free_context(&audioCodec);
	avformat_close_input(&format);
	av_packet_free(&packet);
	av_frame_free(&videoFrame);
	av_frame_free(&audioFrame);
}

bool MediaDecoder::Open(const std::string &path, std::function<bool()> interrupted,
			std::string &error)
{
	// Stored before anything else because the format context keeps a pointer to this member, not
	// to the argument.
	this->interrupted = std::move(interrupted);
	reader = std::make_unique<MediaFileReader>(this->interrupted);
	if (!reader->Open(path, error))
		return false;
	format = avformat_alloc_context();
	packet = av_packet_alloc();
	videoFrame = av_frame_alloc();
	audioFrame = av_frame_alloc();
	if (!format || !packet || !videoFrame || !audioFrame) {
		error = "out of memory";
		return false;
	}
	format->pb = reader->Context();
	// Tells libavformat that the I/O context is not its own to close; the reader frees it.
	format->flags |= AVFMT_FLAG_CUSTOM_IO;
	format->interrupt_callback.callback = InterruptCallback;
	format->interrupt_callback.opaque = &this->interrupted;
	int code = avformat_open_input(&format, path.c_str(), nullptr, nullptr);
	if (code < 0) { // the context is freed on failure
		error = ErrorText(code);
		return false;
	}
	// A container that states the picture size is judged before any picture is decoded;
	// the probe's decoders are held to the largest size as well.
	videoStream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
	if (!FrameSizeFits(error))
		return false;
	// libavformat wants one dictionary for each stream known at this point. They remain ours, so
	// they are freed before the result is checked.
	std::vector<AVDictionary *> probeOptions(format->nb_streams, nullptr);
	for (AVDictionary *&options : probeOptions)
		av_dict_set_int(&options, "max_pixels", kMaxFramePixels, 0);
	code = avformat_find_stream_info(format, probeOptions.data());
	for (AVDictionary *&options : probeOptions)
		av_dict_free(&options);
	if (code < 0) {
		error = ErrorText(code);
		return false;
	}
	// Chosen again because probing can find streams or details that the header did not give.
	videoStream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
	audioStream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
	if (videoStream >= 0 &&
	    (format->streams[videoStream]->disposition & AV_DISPOSITION_ATTACHED_PIC))
		videoStream = -1; // cover art of a music file: nothing to play
	if (!FrameSizeFits(error))
		return false;
	// A chosen stream whose decoder cannot be opened fails the whole file, even if the other
	// stream would play.
	if (videoStream >= 0 && !OpenCodec(videoStream, videoCodec, error))
		return false;
	if (audioStream >= 0 && !OpenCodec(audioStream, audioCodec, error))
		return false;
	if (!videoCodec && !audioCodec) {
		error = "it holds no sound or picture";
		return false;
	}
	// The container's clock need not start at zero. A start_time of 1400000 microseconds becomes
	// 1400000000 ns, which TimeNs subtracts and Seek adds back.
	startNs = format->start_time == AV_NOPTS_VALUE
		      ? 0
		      : av_rescale_q(format->start_time, AV_TIME_BASE_Q, kNanoseconds);
	durationNs =
	    format->duration > 0 ? av_rescale_q(format->duration, AV_TIME_BASE_Q, kNanoseconds) : 0;
	if (videoCodec) {
		AVRational rate = format->streams[videoStream]->avg_frame_rate;
		// A rate of 25/1 is inverted to 1/25 s, giving 40000000 ns; without a usable rate the
		// default of 33333333 ns stays.
		if (rate.num > 0 && rate.den > 0)
			frameNs = av_rescale_q(1, av_inv_q(rate), kNanoseconds);
	}
	return true;
}

// `codec` refers to the member itself, so a context left by a failure here is freed by the
// destructor.
bool MediaDecoder::OpenCodec(int stream, AVCodecContext *&codec, std::string &error)
{
	const AVCodecParameters *parameters = format->streams[stream]->codecpar;
	const AVCodec *decoder = avcodec_find_decoder(parameters->codec_id);
	if (!decoder) {
		error = std::string("no decoder for ") + avcodec_get_name(parameters->codec_id);
		return false;
	}
	codec = avcodec_alloc_context3(decoder);
	if (!codec || avcodec_parameters_to_context(codec, parameters) < 0) {
		error = "cannot set up the decoder";
		return false;
	}
	// Slice threads only: a picture of one slice (most files) decodes on the player's own
	// thread, still in the cache when libobs copies it. Frame threads keep up with larger
	// files but cost about a fifth more CPU in time with the clock than decoding at once.
	codec->thread_count = 0;
	codec->thread_type = FF_THREAD_SLICE;
	codec->pkt_timebase = format->streams[stream]->time_base;
	// A picture that grows beyond the largest size mid-file is refused by the decoder.
	codec->max_pixels = kMaxFramePixels;
	int code = avcodec_open2(codec, decoder, nullptr);
	if (code < 0) {
		error = std::string("cannot open the ") + decoder->name +
			" decoder: " + ErrorText(code);
		return false;
	}
	return true;
}

bool MediaDecoder::FrameSizeFits(std::string &error) const
{
	// Without a video stream there is nothing to refuse. The limit is inclusive, so 8192x4320
	// passes and 8193x100 does not; a size still unknown as 0x0 passes as well.
	if (videoStream < 0)
		return true;
	const AVCodecParameters *parameters = format->streams[videoStream]->codecpar;
	if (parameters->width <= maxFrameSide && parameters->height <= maxFrameSide)
		return true;
	error = "has pictures of " + std::to_string(parameters->width) + "x" +
		std::to_string(parameters->height) + ", larger than the " +
		std::to_string(maxFrameSide) + "x" + std::to_string(maxFrameSide) +
		" a texture can take";
	return false;
}

bool MediaDecoder::Seekable() const
{
	return reader && reader->Seekable();
}

void MediaDecoder::NoteDamage(const std::string &what)
{
	if (damage.empty())
		damage = what;
}

// Null data starts the decoder's flush. Next empties both decoders before it reads a packet, so a
// decoder has room when it gets here.
void MediaDecoder::Send(AVCodecContext *codec, const AVPacket *data)
{
	int code = avcodec_send_packet(codec, data);
	if (code < 0 && code != AVERROR_EOF && code != AVERROR(EAGAIN))
		NoteDamage("has damaged data (" + ErrorText(code) + "); the rest plays");
}

bool MediaDecoder::Receive(AVCodecContext *codec, AVFrame *frame, bool &finished)
{
	// A missing or finished decoder simply has no frame, which lets Next ask both without checking
	// first.
	if (!codec || finished)
		return false;
	int code = avcodec_receive_frame(codec, frame);
	if (code == 0)
		return true;
	if (code == AVERROR_EOF)
		finished = true;
	else if (code != AVERROR(EAGAIN))
		NoteDamage("has damaged data (" + ErrorText(code) + "); the rest plays");
	return false;
}

MediaDecoder::Result MediaDecoder::Next(AVFrame *&frame)
{
	// Each pass first takes finished frames, video before audio, and reads one more packet only
	// when neither decoder has any. One packet may give several frames or none, so the loop runs
	// until a frame or the end is reached.
	for (;;) {
		if (Receive(videoCodec, videoFrame, videoFinished)) {
			// The decoder limits only the pixel count: 16384x4096 is exactly 67108864 pixels and
			// gets through, yet its width fits no texture.
			if (videoFrame->width > maxFrameSide || videoFrame->height > maxFrameSide) {
				NoteDamage("has pictures larger than the largest texture; they are "
					   "skipped");
				av_frame_unref(videoFrame);
				continue;
			}
			frame = videoFrame;
			return Result::Video;
		}
		if (Receive(audioCodec, audioFrame, audioFinished)) {
			frame = audioFrame;
			return Result::Audio;
		}
		if (readEnded) {
			if ((!videoCodec || videoFinished) && (!audioCodec || audioFinished))
				return Result::End;
			// A decoder that neither finishes nor gives frames after its flush: give up
			// on it.
			videoFinished = audioFinished = true;
			continue;
		}
		int code = av_read_frame(format, packet);
		if (code < 0) {
			if (code != AVERROR_EOF && code != AVERROR_EXIT)
				NoteDamage("ends early (" + ErrorText(code) + ")");
			// From here on nothing is read. The null packets make the decoders release the frames
			// they still hold, which later passes return before End.
			readEnded = true;
			if (videoCodec)
				Send(videoCodec, nullptr);
			if (audioCodec)
				Send(audioCodec, nullptr);
			continue;
		}
		if (packet->stream_index == videoStream)
			Send(videoCodec, packet);
		else if (packet->stream_index == audioStream)
			Send(audioCodec, packet);
		// Packets of other streams are dropped here too; each must be released before the next
		// read reuses the packet.
		av_packet_unref(packet);
	}
}

// Also predicts the following frame's time, so it is to be called once for each frame, in order.
// With a time base of 1/90000 and startNs 0, timestamp 3600 gives 40000000 ns, and a duration of
// 3600 sets the prediction to 80000000 ns. For sound, 1024 samples at 48000 Hz add 21333333 ns.
int64_t MediaDecoder::TimeNs(const AVFrame *frame, bool video)
{
	const int stream = video ? videoStream : audioStream;
	int64_t &next = video ? nextVideoNs : nextAudioNs;
	int64_t at = next;
	if (frame->best_effort_timestamp != AV_NOPTS_VALUE)
		at = av_rescale_q(frame->best_effort_timestamp, format->streams[stream]->time_base,
				  kNanoseconds) -
		     startNs;
	if (video)
		next = at + (frame->pkt_duration > 0
				 ? av_rescale_q(frame->pkt_duration,
						format->streams[stream]->time_base, kNanoseconds)
				 : frameNs);
	else if (frame->sample_rate > 0)
		next = at + av_rescale_q(frame->nb_samples, {1, frame->sample_rate}, kNanoseconds);
	return at;
}

bool MediaDecoder::Seek(int64_t ns)
{
	if (!Seekable())
		return false;
	const int64_t target = av_rescale_q(ns + startNs, kNanoseconds, AV_TIME_BASE_Q);
	// The first try accepts only positions up to the target; the second allows a later one when
	// there is none before it.
	if (avformat_seek_file(format, -1, INT64_MIN, target, target, 0) < 0 &&
	    avformat_seek_file(format, -1, INT64_MIN, target, INT64_MAX, 0) < 0)
		return false;
	// Drops frames and references from the old position, and lets a decoder that was already
	// flushed take packets again.
	if (videoCodec)
		avcodec_flush_buffers(videoCodec);
	if (audioCodec)
		avcodec_flush_buffers(audioCodec);
	// Without this reset, a seek after the end would make Next return End at once.
	readEnded = videoFinished = audioFinished = false;
	nextVideoNs = nextAudioNs = ns;
	return true;
}
