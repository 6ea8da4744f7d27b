#pragma once

#include <functional>
#include <string>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct MediaSettings;

// H.264 through libavcodec's libx264, NV12 in, packets with global headers (avcC) out.
class VideoEncoder
{
public:
	VideoEncoder() = default;
	~VideoEncoder();
	VideoEncoder(const VideoEncoder &) = delete;
	VideoEncoder &operator=(const VideoEncoder &) = delete;

	// False with the reason in *error.
	bool Open(const MediaSettings &settings, std::string *error);
	void Close();
	AVCodecContext *Context() const { return context; }

	// Receives each packet that comes out; it owns the packet.
	using PacketSink = std::function<void(AVPacket *)>;
	// Encodes a frame (null drains the encoder) and hands on what comes out; false on an
	// encoder error.
	bool Encode(AVFrame *frame, const PacketSink &sink);

	// Takes effect from the next frame (libx264 reconfigures itself).
	void SetBitrate(int kbps);

private:
	AVCodecContext *context = nullptr;
	int rateControlKbps = 0;
};
