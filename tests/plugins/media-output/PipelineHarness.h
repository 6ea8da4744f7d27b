#pragma once

#include "MediaPipeline.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// Drives a MediaPipeline as libobs would, with made-up media: NV12 frames (a moving bar,
// or noise that compresses badly) and a 440 Hz tone, time-stamped like libobs's clocks.
// Records the pipeline's reports.
class PipelineHarness : public MediaPipeline::Listener
{
public:
	explicit PipelineHarness(const MediaSettings &settings, bool noise = false);
	~PipelineHarness() override;

	MediaPipeline &Pipeline() { return pipeline; }
	const MediaSettings &Settings() const { return settings; }

	bool Start() { return pipeline.Start(settings); }
	// Feeds `seconds` of media: in real time, or as fast as the pipeline takes it.
	void Feed(double seconds, bool realTime);
	// The time stamp the next frame gets, for Stop.
	uint64_t Now() const { return nextVideoTs; }

	// True once started; false when the run ended first or the wait ran out.
	bool WaitStarted(int timeoutMs = 15000);
	// True once the run ended; its code then lies in EndCode (0 for a finish).
	bool WaitEnded(int timeoutMs = 15000);
	int EndCode() const;
	std::string EndMessage() const;
	bool Started() const;

	void OnStarted() override;
	void OnFailed(int code, const std::string &message) override;
	void OnFinished() override;

private:
	bool HasEnded() const;
	void FillFrame(uint64_t index);
	void PushAudioUpTo(uint64_t ts, bool realTime);

	MediaSettings settings;
	bool noise;
	std::vector<uint8_t> luma;
	std::vector<uint8_t> chroma;
	std::vector<uint8_t> noiseBytes;
	std::vector<float> tone[2];
	uint64_t frames = 0;
	uint64_t samples = 0;
	uint64_t nextVideoTs;
	uint64_t startTs;

	mutable std::mutex mutex;
	std::condition_variable changed;
	bool started = false;
	bool ended = false;
	int endCode = 0;
	std::string endMessage;

	// Last: goes first, so no report reaches a half-destroyed harness.
	MediaPipeline pipeline{this};
};
