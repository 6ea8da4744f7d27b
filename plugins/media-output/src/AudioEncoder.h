#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct AVAudioFifo;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct MediaSettings;

// AAC through libavcodec's own encoder. Takes planar float samples in any amount and
// encodes them in the encoder's frame size; time stamps count samples from the start.
class AudioEncoder
{
public:
	AudioEncoder() = default;
	~AudioEncoder();
	AudioEncoder(const AudioEncoder &) = delete;
	AudioEncoder &operator=(const AudioEncoder &) = delete;

	bool Open(const MediaSettings &settings, std::string *error);
	void Close();
	AVCodecContext *Context() const { return context; }

	// Queues samples (null planes queue silence).
	void Write(const float *const planes[], uint32_t frames);
	// Receives each packet that comes out; it owns the packet.
	using PacketSink = std::function<void(AVPacket *)>;
	// Encodes every whole frame queued; with `drain`, the rest too and the encoder's tail.
	// false on an encoder error.
	bool Encode(bool drain, const PacketSink &sink);

	// Samples queued or sent so far: where the next written sample will sit.
	int64_t SamplesWritten() const { return written; }

private:
	bool SendFrame(int frames, const PacketSink &sink);
	bool ReceiveAll(const PacketSink &sink);

	AVCodecContext *context = nullptr;
	AVAudioFifo *fifo = nullptr;
	AVFrame *frame = nullptr;
	int64_t written = 0;
	int64_t sent = 0;
	bool drained = false;
};
