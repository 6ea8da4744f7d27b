#pragma once

#include "MediaPipeline.h"

#include <obs.h>

#include <atomic>

// The libobs side of our output "ffmpeg_av_output": a raw audio and video output whose
// work is a MediaPipeline. libobs raises "starting", "start", "stopping", "stop" (with the
// stop code), "reconnect" and "reconnect_success" from the calls made here; a lost
// stream is retried by libobs's own reconnect loop within the retry budget.
//
// Settings: "url" (a stream address; when set, the output streams) or "path" and
// "format" (a file); "width"/"height" (0: the canvas output size); "fps" (0: the canvas
// rate); "bitrate" (kbps), "preset", "rate_control" (CBR, VBR, CRF), "crf",
// "keyint_sec"; "audio_bitrate"; "reconnect_retries", "reconnect_delay_sec";
// "drop_threshold_ms".
class MediaOutput : public MediaPipeline::Listener
{
public:
	MediaOutput(obs_data_t *settings, obs_output_t *output);
	~MediaOutput() override;
	MediaOutput(const MediaOutput &) = delete;
	MediaOutput &operator=(const MediaOutput &) = delete;

	static void Register();

	// The caller's thread (the GUI, or libobs's reconnect thread): hands over only.
	bool Start();
	void Stop(uint64_t ts);
	void Update(obs_data_t *settings);

	// Writer thread. Begins the data capture, waiting a little for libobs to end the last
	// session's.
	void OnStarted() override;
	void OnFailed(int code, const std::string &message) override;
	void OnFinished() override;

	MediaPipeline &Pipeline() { return pipeline; }

private:
	MediaSettings ReadSettings(obs_data_t *settings) const;
	// Any thread that ends the output; libobs expects no more stop reports after it.
	static void OnStopSignal(void *data, calldata_t *params);

	obs_output_t *output;
	MediaPipeline pipeline;
	// From a successful start until libobs raised "stop": a stop that finds no run open
	// (libobs waiting to reconnect) reports the end itself.
	std::atomic<bool> expectsStop{false};
	// Set while the output is destroyed: the pipeline's last report goes nowhere.
	std::atomic<bool> detached{false};
};
