#pragma once

#include <cstdint>
#include <string>

enum class RateControl { CBR, VBR, CRF };

// What one run of the output encodes and where it writes.
struct MediaSettings {
	// A file path, or an rtmp:// (rtmps://) stream address.
	std::string target;
	// Container of a file: "flv" or "mp4". A stream is always FLV.
	std::string format = "flv";

	uint32_t width = 1280;
	uint32_t height = 720;
	uint32_t fpsNum = 30;
	uint32_t fpsDen = 1;
	// Every n-th raw frame is encoded, so a canvas of 30 fps gives a 15 fps stream with 2.
	uint32_t frameDivisor = 1;

	int videoKbps = 2500;
	std::string preset = "veryfast";
	RateControl rateControl = RateControl::CBR;
	int crf = 23;
	int keyframeSec = 2;

	int audioKbps = 128;
	uint32_t sampleRate = 48000;
	int channels = 2;

	// Encoded data waiting for the network beyond this is dropped: video up to the next
	// key frame, so memory stays flat on a slow link. A file waits far longer.
	int dropThresholdMs = 700;
	// A network write or connect that makes no progress for this long fails.
	int networkTimeoutMs = 10000;

	bool IsStream() const;
	// The frame rate of the encoded video (the raw rate over frameDivisor).
	double EncodedFps() const;
};

// "CBR", "VBR" or "CRF" in any case; anything else is CBR.
RateControl ParseRateControl(const std::string &text);
