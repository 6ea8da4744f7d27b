#pragma once

#include <atomic>
#include <cstdint>
#include <string>

struct AVCodecContext;
struct AVFormatContext;
struct AVPacket;
struct MediaSettings;

// libavformat's muxer over a file ("flv", or "mp4" written in fragments so a recording
// cut short still plays) or over an rtmp:// address (FLV). Every call but Interrupt runs
// on the output's writer thread; results are 0 or a libobs stop code.
class Muxer
{
public:
	Muxer() = default;
	~Muxer();
	Muxer(const Muxer &) = delete;
	Muxer &operator=(const Muxer &) = delete;

	// Opens the file or connects and publishes, then writes the header.
	int Open(const MediaSettings &settings, const AVCodecContext *video,
		 const AVCodecContext *audio, std::string *error);
	// Writes one packet with time stamps in its encoder's time base; the packet is
	// emptied, not freed.
	int Write(AVPacket *packet, bool video, std::string *error);
	// Writes the trailer and closes.
	int Finish(std::string *error);
	// Closes without a trailer; a stream's closing messages get two seconds at most. A file
	// that never got its header is removed.
	void Close();

	// Any thread: makes a blocking connect or write give up now, and every one after it
	// until Rearm.
	void Interrupt() { interrupted = true; }
	// Before a run, while no other thread uses the muxer.
	void Rearm();
	// Any thread: network calls give up from ms after now on (a stream's last packets get
	// that long to leave after a stop).
	void GiveUpAfter(int ms);

	uint64_t BytesWritten() const { return bytes.load(); }

private:
	static int OnInterrupt(void *muxer);
	void ArmDeadline();
	int OpenStream(std::string *error);
	int OpenFile(std::string *error);

	AVFormatContext *format = nullptr;
	const AVCodecContext *videoCodec = nullptr;
	const AVCodecContext *audioCodec = nullptr;
	bool stream = false;
	bool headerWritten = false;
	bool createdFile = false;
	std::string target;
	int timeoutMs = 10000;
	std::atomic<bool> interrupted{false};
	// Microseconds on libavutil's monotonic clock; 0 means no deadline.
	std::atomic<int64_t> deadline{0};
	std::atomic<int64_t> giveUpAt{0};
	std::atomic<uint64_t> bytes{0};
};
