/*
 * Makes, starts and stops the output that fits the current output mode, and answers whether it
 * runs and why it stopped. ResetOutput stores the event callback, releases the earlier output and
 * creates the new one; StartStreamOutput calls it when there is no output or the mode has changed.
 * The output itself is held by streams. In RTC mode it also gets a procedure through which its
 * events reach the stored callback, and callbackMutex guards that callback and its context.
 */
#include "enginekit/LiveCoreEngine.h"
#include "EngineHandlerGate.h"
#include "EngineOutputSettings.h"
#include "EngineStreamOutput.h"
#include "enginekit/IEngineEventHandler.h"

#include <obs.h>

#include <cstring>

// The output of the output mode: made by ResetOutput, started and stopped for the room.

namespace
{

bool OutputTypeExists(const char *id)
{
	const char *type = nullptr;
	// obs_enum_output_types returns false past the last type, which ends the loop.
	for (size_t i = 0; obs_enum_output_types(i, &type); i++) {
		if (strcmp(type, id) == 0)
			return true;
	}
	return false;
}

std::string RtcSupply(config_t *profile)
{
	// A missing profile or entry becomes an empty id, which ResetOutput reports as not available.
	const char *value =
	    profile ? config_get_string(profile, "RtcOutput", "RTCSupply") : nullptr;
	return value ? value : "";
}

} // namespace

bool LiveCoreEngine::ResetOutput(OutputCallback callback, void *context)
{
	int mode = GetOutputMode();
	Record("ResetOutput(" + std::to_string(mode) + (callback ? ",callback)" : ",null)"));
	{
		// Both values change under one lock, so an event never meets a new callback with an old
		// context.
		std::lock_guard<std::mutex> lock(callbackMutex);
		outputCallback = callback;
		outputContext = context;
	}
	// Comes before the checks, so the earlier output is released even when this method returns
	// false.
	streams->Release();

	std::string outputId = mode == OutputModeRTC ? RtcSupply(profile) : mediaOutputId;
	if (!obs_initialized()) {
		blog(LOG_WARNING, "[engine]: media core not started, no output for mode %d", mode);
		return false;
	}
	if (outputId.empty() || !OutputTypeExists(outputId.c_str())) {
		blog(LOG_WARNING, "[engine]: output '%s' of mode %d is not available",
		     outputId.c_str(), mode);
		return false;
	}
	return CreateOutput(outputId.c_str());
}

bool LiveCoreEngine::CreateOutput(const char *outputId)
{
	int mode = GetOutputMode();
	bool rtc = mode == OutputModeRTC;
	OBSDataAutoRelease settings =
	    rtc ? MakeRtcCreateSettings(profile, outputId) : obs_data_create();
	if (!streams->Create(outputId, mode, settings)) {
		blog(LOG_ERROR, "[engine]: failed to create the output '%s'", outputId);
		return false;
	}
	// The engine is registered as a bare pointer, so it must outlive the output's use of this
	// procedure.
	if (rtc)
		proc_handler_add(obs_output_get_proc_handler(streams->Output()),
				 RtcOutput::Proc::InteractEngineCallback.declaration,
				 ForwardOutputEvent, this);
	return true;
}

std::string LiveCoreEngine::GetRecordFilePath() const
{
	return streams ? streams->RecordFile() : std::string();
}

bool LiveCoreEngine::StartStreamOutput()
{
	Record("StartStreamOutput");
	if (!started || !profile) {
		blog(LOG_WARNING, "[engine]: no stream output before the engine starts");
		return false;
	}
	// A running stream is left alone and counts as success, even if the mode has changed
	// meanwhile; the new mode takes effect at a start after it has stopped.
	if (streams->StreamingActive()) {
		blog(LOG_INFO, "[engine]: the stream output runs already");
		return true;
	}
	// The mode changed since the output was made, or no output was made yet.
	if (!streams->Output() || streams->Mode() != GetOutputMode()) {
		OutputCallback callback;
		void *context;
		{
			// The lock covers the copy only. ResetOutput locks the same mutex, which is not
			// recursive, so holding it across that call would deadlock.
			std::lock_guard<std::mutex> lock(callbackMutex);
			callback = outputCallback;
			context = outputContext;
		}
		if (!ResetOutput(callback, context)) {
			ReportFailedStart("the output of the mode is not available");
			return false;
		}
	}
	if (!streams->Start(profile)) {
		ReportFailedStart("the output refused to start");
		return false;
	}
	return true;
}

// Raises the stop event with an error code, so a handler learns of a failed start the same way as
// of a stream that broke off.
void LiveCoreEngine::ReportFailedStart(const char *reason)
{
	blog(LOG_WARNING, "[engine]: no stream in mode %d: %s", GetOutputMode(), reason);
	gate->Raise(
	    [](IEngineEventHandler &handler) { handler.OnStreamingStop(OBS_OUTPUT_ERROR); });
}

void LiveCoreEngine::StopStreamOutput()
{
	Record("StopStreamOutput");
	streams->Stop();
}

bool LiveCoreEngine::StreamingActive() const
{
	// A negative value means no override. With 1 the answer is true and with 0 it is false,
	// whatever the output does.
	int forced = forcedActive.load();
	if (forced >= 0)
		return forced == 1;
	return streams->StreamingActive();
}

StreamStopReason LiveCoreEngine::LastStopReason() const
{
	// The stop error is matched as text; any error other than these two gives None.
	const std::string error = streams->StopError();
	if (error == RtcOutput::StopReason::RemovedFromRoom)
		return StreamStopReason::RemovedFromRoom;
	if (error == RtcOutput::StopReason::PublishRefused)
		return StreamStopReason::PublishRefused;
	return StreamStopReason::None;
}

bool LiveCoreEngine::IsActive() const
{
	int forced = forcedActive.load();
	if (forced >= 0)
		return forced == 1;
	// Unlike StreamingActive, this also counts a recording that runs without a stream.
	return streams->StreamingActive() || streams->RecordingActive();
}

void LiveCoreEngine::UpdateOutput()
{
	Record("UpdateOutput");
	if (profile)
		streams->Update(profile);
}

// On the RTC output's thread.
void LiveCoreEngine::ForwardOutputEvent(void *engine, calldata_t *data)
{
	static_cast<LiveCoreEngine *>(engine)->DeliverOutputEvent(data);
}

bool LiveCoreEngine::DeliverOutputEvent(calldata_t *data)
{
	// Held while the callback runs, so ResetOutput on another thread waits for it to return. The
	// callback must not call ResetOutput itself, which would lock the same mutex again.
	std::lock_guard<std::mutex> lock(callbackMutex);
	if (!outputCallback)
		return false;
	outputCallback(outputContext, data);
	return true;
}
