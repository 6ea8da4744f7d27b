#include "enginekit/LiveCoreEngine.h"
#include "enginekit/EnginePaths.h"
#include "EngineOutputEvents.h"

#include <obs.h>

#include <cstring>

namespace
{

// Our own media output module writes Record files and pushes CDN streams.
const char mediaOutputId[] = "ffmpeg_av_output";

bool OutputTypeExists(const char *id)
{
	const char *type = nullptr;
	for (size_t i = 0; obs_enum_output_types(i, &type); i++) {
		if (strcmp(type, id) == 0)
			return true;
	}
	return false;
}

const char *ProfileString(config_t *profile, const char *key)
{
	const char *value = profile ? config_get_string(profile, "RtcOutput", key) : nullptr;
	return value ? value : "";
}

// The RTC output reads its credentials and identifiers when it is created.
obs_data_t *MakeRtcSettings(config_t *profile, const char *outputId)
{
	obs_data_t *settings = obs_data_create();
	obs_data_set_string(settings, "rtc_app_id", ProfileString(profile, "AppId"));
	obs_data_set_string(settings, "rtc_app_key", ProfileString(profile, "AppKey"));
	obs_data_set_string(settings, "token", ProfileString(profile, "ChannelKey"));
	obs_data_set_string(settings, "channel", ProfileString(profile, "ChannelId"));
	obs_data_set_string(settings, "rtcUid", ProfileString(profile, "RTCUid"));
	obs_data_set_string(settings, "userType", ProfileString(profile, "UserType"));
	obs_data_set_string(settings, "cdn_app_id", ProfileString(profile, "CdnAppId"));
	obs_data_set_string(settings, "cdn_biz_id", ProfileString(profile, "CdnBizId"));
	obs_data_set_bool(settings, "MixStreamEnabled",
			  profile && config_get_bool(profile, "RtcOutput", "MixStreamEnabled"));

	char logPath[512];
	std::string relative = std::string("korvolive-studio/logs/") + outputId + ".log";
	if (GetProgramDataPath(logPath, sizeof(logPath), relative.c_str()) > 0)
		obs_data_set_string(settings, "log_path", logPath);
	return settings;
}

} // namespace

bool LiveCoreEngine::ResetOutput(OutputCallback callback, void *context)
{
	int mode = GetOutputMode();
	Record("ResetOutput(" + std::to_string(mode) + (callback ? ",callback)" : ",null)"));
	{
		std::lock_guard<std::mutex> lock(callbackMutex);
		outputCallback = callback;
		outputContext = context;
	}
	ReleaseOutput();

	const char *outputId =
	    mode == OutputModeRTC ? ProfileString(profile, "RTCSupply") : mediaOutputId;
	if (!obs_initialized()) {
		blog(LOG_WARNING, "[engine]: media core not started, no output for mode %d", mode);
		return false;
	}
	if (!*outputId || !OutputTypeExists(outputId)) {
		blog(LOG_WARNING, "[engine]: output '%s' of mode %d is not available", outputId,
		     mode);
		return false;
	}
	return CreateOutput(outputId);
}

bool LiveCoreEngine::CreateOutput(const char *outputId)
{
	bool rtc = GetOutputMode() == OutputModeRTC;
	obs_data_t *settings = rtc ? MakeRtcSettings(profile, outputId) : obs_data_create();
	output = obs_output_create(outputId, "korvo_stream_output", settings, nullptr);
	obs_data_release(settings);
	if (!output) {
		blog(LOG_ERROR, "[engine]: failed to create the output '%s'", outputId);
		return false;
	}
	outputIsRtc = rtc;
	outputEvents->Connect(output);
	if (rtc) {
		proc_handler_t *procs = obs_output_get_proc_handler(output);
		proc_handler_add(procs,
				 "void InteractEngineCallback(in int callback, in int param, "
				 "in string uid)",
				 ForwardOutputEvent, this);
	}
	return true;
}

void LiveCoreEngine::ReleaseOutput()
{
	if (!output)
		return;
	outputEvents->Disconnect(output);
	if (obs_output_active(output))
		obs_output_force_stop(output);
	obs_output_release(output);
	output = nullptr;
	outputIsRtc = false;
}

// On the RTC output's thread.
void LiveCoreEngine::ForwardOutputEvent(void *engine, calldata_t *data)
{
	static_cast<LiveCoreEngine *>(engine)->DeliverOutputEvent(data);
}

bool LiveCoreEngine::DeliverOutputEvent(calldata_t *data)
{
	std::lock_guard<std::mutex> lock(callbackMutex);
	if (!outputCallback)
		return false;
	outputCallback(outputContext, data);
	return true;
}
