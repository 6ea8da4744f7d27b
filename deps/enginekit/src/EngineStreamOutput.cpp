#include "EngineStreamOutput.h"
#include "EngineOutputSettings.h"
#include "enginekit/LiveCoreEngine.h"

#include <chrono>
#include <ctime>
#include <string>

namespace
{

// A stop that the output does not report within this is given up: the release waits on.
const auto stopWait = std::chrono::seconds(10);

EngineStreamOutput &Self(void *param)
{
	return *static_cast<EngineStreamOutput *>(param);
}

const char *LastError(calldata_t *data)
{
	const char *error = calldata_string(data, "last_error");
	return error ? error : "";
}

// False, with the output's reason in the log, when the output refuses the start.
bool StartOutput(obs_output_t *output, const char *what)
{
	if (obs_output_start(output))
		return true;
	const char *error = obs_output_get_last_error(output);
	blog(LOG_ERROR, "[engine]: %s refused to start: %s", what,
	     error ? error : "no reason given");
	return false;
}

} // namespace

EngineStreamOutput::EngineStreamOutput(EngineHandlerGate &gate) : events(gate), stats(gate) {}

EngineStreamOutput::~EngineStreamOutput()
{
	Release();
}

bool EngineStreamOutput::Create(const char *outputId, int outputMode, obs_data_t *settings)
{
	output = obs_output_create(outputId, "korvo_stream_output", settings, nullptr);
	if (!output)
		return false;
	mode = outputMode;
	rtc = outputMode == OutputModeRTC;
	// Before the handler's: the state has changed when the handler hears of it.
	signal_handler_t *signals = obs_output_get_signal_handler(output);
	signal_handler_connect(signals, "start", OnStreamStart, this);
	signal_handler_connect(signals, "stop", OnStreamStop, this);
	events.Connect(output);
	if (!rtc)
		stats.Start(output);
	return true;
}

void EngineStreamOutput::Release()
{
	ReleaseRecording();
	if (!output)
		return;
	stats.Stop();
	if (streaming) {
		if (!stopAsked.exchange(true))
			StopRunning(output);
		std::unique_lock<std::mutex> lock(stopMutex);
		if (!stopped.wait_for(lock, stopWait, [this] { return !streaming; }))
			blog(LOG_WARNING, "[engine]: the output '%s' did not report its stop",
			     obs_output_get_id(output));
	}
	events.Disconnect(output);
	signal_handler_t *signals = obs_output_get_signal_handler(output);
	signal_handler_disconnect(signals, "start", OnStreamStart, this);
	signal_handler_disconnect(signals, "stop", OnStreamStop, this);
	obs_output_release(output);
	output = nullptr;
	mode = -1;
	rtc = false;
	std::lock_guard<std::mutex> lock(stopMutex);
	streaming = false;
	stopError.clear();
}

bool EngineStreamOutput::Start(config_t *profile)
{
	ReleaseRecording();
	OBSDataAutoRelease settings = obs_output_get_settings(output);
	std::string target;
	if (rtc) {
		WriteRtcStartSettings(settings, profile);
	} else {
		WriteMediaEncoderSettings(settings, profile, mode);
		if (mode == OutputModeRecord) {
			target = WriteMediaRecordTarget(settings, profile, time(nullptr));
			recordFile = target;
		} else {
			// Not logged: the stream's name is often its key.
			WriteMediaStreamTarget(settings, profile);
			if (reconnectRetries >= 0)
				obs_data_set_int(settings, "reconnect_retries", reconnectRetries);
			if (reconnectDelaySec > 0)
				obs_data_set_int(settings, "reconnect_delay_sec",
						 reconnectDelaySec);
		}
	}

	// A video reset since the output was made freed the canvas it was made for: it takes
	// the canvas and the mix of now.
	obs_output_set_media(output, obs_get_video(), obs_get_audio());

	// Before the start: the output may report its stop before obs_output_start returns.
	{
		std::lock_guard<std::mutex> lock(stopMutex);
		streaming = true;
		stopError.clear();
	}
	stopAsked = false;
	if (!StartOutput(output, "the stream output")) {
		streaming = false;
		return false;
	}
	blog(LOG_INFO, "[engine]: the output '%s' of mode %d starts%s%s", obs_output_get_id(output),
	     mode, target.empty() ? "" : ": ", target.c_str());
	if (mode == OutputModeCDN && config_get_bool(profile, "BasicWindow", "RecordWhenStreaming"))
		StartRecording(profile);
	return true;
}

void EngineStreamOutput::Stop()
{
	StopRecording();
	if (output && streaming && !stopAsked.exchange(true))
		StopRunning(output);
}

// Before the output began (still connecting, or an RTC host waiting for its CDN push)
// libobs's stop does nothing: the forced stop ends it, and "stop" follows all the same.
void EngineStreamOutput::StopRunning(obs_output_t *running)
{
	if (obs_output_active(running))
		obs_output_stop(running);
	else
		obs_output_force_stop(running);
}

void EngineStreamOutput::Update(config_t *profile)
{
	OBSDataAutoRelease settings = obs_data_create();
	if (output && !rtc) {
		WriteMediaEncoderSettings(settings, profile, mode);
		obs_output_update(output, settings);
	}
	std::lock_guard<std::mutex> lock(recordMutex);
	if (record) {
		WriteMediaEncoderSettings(settings, profile, OutputModeCDN);
		obs_output_update(record, settings);
	}
}

void EngineStreamOutput::SetReconnectBudget(int retries, int delaySec)
{
	reconnectRetries = retries;
	reconnectDelaySec = delaySec;
}

void EngineStreamOutput::StartRecording(config_t *profile)
{
	OBSDataAutoRelease settings = obs_data_create();
	WriteMediaEncoderSettings(settings, profile, OutputModeCDN);
	std::string path = WriteMediaRecordTarget(settings, profile, time(nullptr));
	obs_output_t *companion =
	    obs_output_create(mediaOutputId, "korvo_record_output", settings, nullptr);
	if (!companion) {
		blog(LOG_ERROR,
		     "[engine]: no recording beside the stream: the output '%s' is missing",
		     mediaOutputId);
		return;
	}
	signal_handler_connect(obs_output_get_signal_handler(companion), "stop", OnRecordStop,
			       this);
	{
		std::lock_guard<std::mutex> lock(recordMutex);
		record = companion;
	}
	recording = true;
	if (!StartOutput(companion, "the recording beside the stream")) {
		recording = false;
		return;
	}
	blog(LOG_INFO, "[engine]: recording beside the stream to '%s'", path.c_str());
	// The stream may have ended while the recording started.
	if (!streaming)
		StopRecording();
}

void EngineStreamOutput::StopRecording()
{
	std::lock_guard<std::mutex> lock(recordMutex);
	if (record && recording)
		StopRunning(record);
}

void EngineStreamOutput::ReleaseRecording()
{
	obs_output_t *companion = nullptr;
	{
		std::lock_guard<std::mutex> lock(recordMutex);
		companion = record;
		record = nullptr;
	}
	if (!companion)
		return;
	if (recording)
		StopRunning(companion);
	// Waits for the recording to finish its file.
	obs_output_release(companion);
	recording = false;
}

// Output thread.
void EngineStreamOutput::OnStreamStart(void *param, calldata_t *)
{
	Self(param).stats.SetLive(true);
	blog(LOG_INFO, "[engine]: the stream output is live");
}

// Output thread, or the stopping caller's for an output that ends at once.
void EngineStreamOutput::OnStreamStop(void *param, calldata_t *data)
{
	EngineStreamOutput &self = Self(param);
	int code = int(calldata_int(data, "code"));
	self.stats.SetLive(false);
	self.StopRecording();
	if (code == OBS_OUTPUT_SUCCESS)
		blog(LOG_INFO, "[engine]: the stream output stopped");
	else
		blog(LOG_WARNING, "[engine]: the stream output stopped with code %d: %s", code,
		     LastError(data));
	{
		std::lock_guard<std::mutex> lock(self.stopMutex);
		self.streaming = false;
		self.stopError = LastError(data);
	}
	self.stopped.notify_all();
}

std::string EngineStreamOutput::StopError() const
{
	std::lock_guard<std::mutex> lock(stopMutex);
	return stopError;
}

// The recording's thread.
void EngineStreamOutput::OnRecordStop(void *param, calldata_t *data)
{
	int code = int(calldata_int(data, "code"));
	if (code == OBS_OUTPUT_SUCCESS)
		blog(LOG_INFO, "[engine]: the recording beside the stream stopped");
	else
		blog(LOG_WARNING,
		     "[engine]: the recording beside the stream stopped with code %d: %s", code,
		     LastError(data));
	Self(param).recording = false;
}
