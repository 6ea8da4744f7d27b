#pragma once

#include <string>
#include <vector>

// What ffprobe reads from a file or a stream address.
struct ProbedStream {
	std::string type; // "video" or "audio"
	std::string codec;
	int width = 0;
	int height = 0;
	double frameRate = 0; // r_frame_rate
	int sampleRate = 0;
	int channels = 0;
	int packets = 0; // with countPackets
};

struct MediaProbe {
	bool ok = false;
	std::string error;
	std::vector<ProbedStream> streams;

	// Null when there is no stream of the type.
	const ProbedStream *Find(const std::string &type) const;
	// Seconds of video: its packets over its frame rate (0 without a count).
	double VideoSeconds() const;
};

// Runs ffprobe on a file or an rtmp:// address. countPackets reads the whole input
// (files only); a live stream is probed for its tracks.
MediaProbe ProbeMedia(const std::string &input, bool countPackets, int timeoutMs = 20000);

// Waits until a live stream's video has reached its server (ffprobe reads it there), then
// until the publisher's first moments are over: a connection lost within half a second of
// its first video packet counts as a refused stream, not a lost one. False when no video
// arrived within timeoutMs.
bool WaitForStreamPastItsStart(const std::string &url, int timeoutMs = 30000);

// Bytes of the video packets of a file whose time lies in [fromSeconds, toSeconds).
long VideoBytesBetween(const std::string &path, double fromSeconds, double toSeconds);

// The peak volume of a file's audio in dB (ffmpeg's volumedetect); -1000 when unreadable. The
// peak, not the mean: on a busy machine libobs fills late audio with silence.
double PeakVolumeDb(const std::string &path);

// What a recording of ours holds: H.264 of this size and rate and 48 kHz stereo AAC that
// is not silent, both `seconds` long within `tolerance`. With mostVideoFrames above 0 the
// video holds fewestVideoFrames to mostVideoFrames frames instead: a recorder fed by the
// canvas's clock on a busy machine drops frames, and says how many.
struct ExpectedRecording {
	int width;
	int height;
	double frameRate;
	double seconds;
	double tolerance;
	int fewestVideoFrames = 0;
	int mostVideoFrames = 0;
};

// What tells a recording finished from one cut off, read from the container itself
// (FLV and MP4, by the file's extension): FLV's metadata carries the length and the size of
// the whole file, which only the trailer writes; a fragmented MP4 ends with its fragment
// index after the last fragment. Empty when the file is finished; else what is missing.
// seconds, when above 0, is the length the metadata must give, within tolerance.
std::string UnfinishedContainer(const std::string &path, double seconds = 0,
				double tolerance = 0);

// Probes the file and adds a test failure for every difference (an unfinished container
// too).
void ExpectRecording(const std::string &path, const ExpectedRecording &expected);
