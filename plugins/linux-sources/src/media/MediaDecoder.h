#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
class MediaFileReader;

// One opened media file: its first video and first audio stream, decoded in file order.
// Times are nanoseconds from the start of the file. Used by one thread at a time.
class MediaDecoder
{
public:
	// The largest picture side played: 8192 pixels, the largest texture libobs can take
	// on every graphics device it runs on (Direct3D 10 class hardware and up). A file of
	// larger pictures is refused before anything of it is decoded: decoding it would only
	// fill memory with frames no texture can hold.
	static const int maxFrameSide = 8192;

	MediaDecoder();
	~MediaDecoder();
	MediaDecoder(const MediaDecoder &) = delete;
	MediaDecoder &operator=(const MediaDecoder &) = delete;

	// False with the reason in `error`; `interrupted` can give up a slow open or read. A
	// file whose pictures are larger than maxFrameSide is refused.
	bool Open(const std::string &path, std::function<bool()> interrupted, std::string &error);

	bool HasVideo() const { return videoCodec != nullptr; }
	bool HasAudio() const { return audioCodec != nullptr; }
	bool Seekable() const;
	int64_t DurationNs() const { return durationNs; }
	// The length of one video frame, from the stream's frame rate.
	int64_t FrameNs() const { return frameNs; }

	enum class Result { Video, Audio, End };
	// Decodes the next frame; it stays valid until the next call. Data the decoders cannot
	// use is skipped and noted in Damage(); the end of readable data is End.
	Result Next(AVFrame *&frame);
	// The frame's time (the one before it continued, for a frame without one).
	int64_t TimeNs(const AVFrame *frame, bool video);
	// The first problem met in the data since Open, or "".
	const std::string &Damage() const { return damage; }

	// To the key frame at or before the time; the decoders start again from there.
	bool Seek(int64_t ns);

private:
	bool OpenCodec(int stream, AVCodecContext *&codec, std::string &error);
	// False, with the reason, when the video stream's pictures are too large.
	bool FrameSizeFits(std::string &error) const;
	bool Receive(AVCodecContext *codec, AVFrame *frame, bool &finished);
	void Send(AVCodecContext *codec, const AVPacket *packet);
	void NoteDamage(const std::string &what);

	std::function<bool()> interrupted;
	std::unique_ptr<MediaFileReader> reader;
	AVFormatContext *format = nullptr;
	AVCodecContext *videoCodec = nullptr;
	AVCodecContext *audioCodec = nullptr;
	int videoStream = -1;
	int audioStream = -1;
	AVPacket *packet = nullptr;
	AVFrame *videoFrame = nullptr;
	AVFrame *audioFrame = nullptr;
	bool readEnded = false;
	bool videoFinished = false;
	bool audioFinished = false;
	int64_t startNs = 0;
	int64_t durationNs = 0;
	int64_t frameNs = 33333333;
	int64_t nextVideoNs = 0;
	int64_t nextAudioNs = 0;
	std::string damage;
};
