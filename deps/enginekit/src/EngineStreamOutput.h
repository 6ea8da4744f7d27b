#pragma once

#include "EngineOutputEvents.h"
#include "EngineStreamStats.h"

#include <obs.h>
#include <util/config-file.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

class EngineHandlerGate;

// The output of the output mode and what goes with it: the recording beside a CDN stream
// ("RecordWhenStreaming"), the statistics of the stream, and the stream's state between
// a start and its stop. The stream's signals reach the handler through
// EngineOutputEvents; the recording beside it reports nothing but its log lines, and
// ends with the stream.
//
// Create, Release, Start, Stop and Update are for the GUI thread; the signals come on the
// outputs' own threads.
class EngineStreamOutput
{
public:
	explicit EngineStreamOutput(EngineHandlerGate &gate);
	~EngineStreamOutput();
	EngineStreamOutput(const EngineStreamOutput &) = delete;
	EngineStreamOutput &operator=(const EngineStreamOutput &) = delete;

	// A new output of the mode, replacing none (Release first). False when libobs makes
	// none.
	bool Create(const char *outputId, int outputMode, obs_data_t *settings);
	// Stops a running output, waits for its stop (reported as usual) and releases it.
	void Release();

	obs_output_t *Output() const { return output; }
	int Mode() const { return mode; }
	bool IsRtc() const { return rtc; }

	// Writes the start settings of the mode from the profile and starts the output (and
	// the recording beside a stream). False, with a log line, when the output refused.
	bool Start(config_t *profile);
	void Stop();
	// The encoder keys of "SimpleOutput" on the running media outputs.
	void Update(config_t *profile);

	bool StreamingActive() const { return streaming.load(); }
	// The last error the output gave with its last "stop"; empty from a start on.
	std::string StopError() const;
	// The file of the last Record-mode start (empty before one). GUI thread.
	const std::string &RecordFile() const { return recordFile; }
	bool RecordingActive() const { return recording.load(); }

	// Tests: the reconnect budget of a CDN stream (the media output's own when negative).
	void SetReconnectBudget(int retries, int delaySec);

private:
	void StartRecording(config_t *profile);
	// Any thread.
	void StopRecording();
	void ReleaseRecording();
	static void StopRunning(obs_output_t *output);

	// Output threads.
	static void OnStreamStart(void *param, calldata_t *data);
	static void OnStreamStop(void *param, calldata_t *data);
	static void OnRecordStop(void *param, calldata_t *data);

	EngineOutputEvents events;
	EngineStreamStats stats;

	obs_output_t *output = nullptr;
	int mode = -1;
	bool rtc = false;
	// From a start the output took until its "stop".
	std::atomic<bool> streaming{false};
	// Once per run: an output asked twice may report its stop twice.
	std::atomic<bool> stopAsked{false};
	mutable std::mutex stopMutex;
	std::condition_variable stopped;
	std::string stopError; // under stopMutex

	// The recording beside the stream; the stream's "stop" reaches it from its thread.
	std::mutex recordMutex;
	obs_output_t *record = nullptr;
	std::atomic<bool> recording{false};

	std::string recordFile;
	int reconnectRetries = -1;
	int reconnectDelaySec = -1;
};
