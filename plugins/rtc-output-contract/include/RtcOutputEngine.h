#pragma once

// What each RTC output module's engine offers its output: the output callbacks' work and
// the fifteen procedures. The module glue (RegisterRtcOutput) adds the procedures, reads
// their calldata and calls these on the module's engine, whatever the vendor.

#include "RtcOutputContract.h"

#include <obs.h>

#include <cstdint>
#include <string>
#include <vector>

class RtcOutputEngine
{
public:
	virtual ~RtcOutputEngine() = default;

	// From create; the result is not checked (an output whose set-up stopped is kept).
	virtual bool Init(obs_data_t *settings, obs_output_t *output) = 0;
	// From start, with the three audio keys written.
	virtual bool Start(obs_data_t *settings) = 0;
	virtual void Stop() = 0;
	// From destroy: releases everything, the engine object included.
	virtual void Destroy() = 0;

	// The procedures, on the caller's thread.
	virtual bool SetUserView(const std::string &userId, int64_t window) = 0;
	virtual void SetUserStreamType(const std::string &userId, int64_t streamType) {}
	virtual bool SetClientRole(int role) = 0;
	virtual bool ResetVideoEncoder(int width, int height, int fps, int bitrate, bool initial) = 0;
	virtual bool MuteLocalAudio(bool mute) = 0;
	virtual bool MuteLocalVideo(bool mute) = 0;
	virtual void MuteAllRemoteVideoStream(bool mute) {}
	virtual void UpdateStreamMixLayout(const std::vector<std::string> &list) = 0;
	virtual void SetMixLayoutMode(int mode) = 0;
	virtual void EnumPlaybackDevices(std::vector<PlaybackDeviceRecord> *devices) = 0;
	virtual void SetPlaybackDevice(const std::string &id) = 0;
	virtual int64_t PlaybackVolume() = 0;
	virtual void SetPlaybackVolume(int64_t volume) = 0;
	virtual bool PlaybackDeviceMute() = 0;
	virtual void MutePlaybackDevice(bool mute) = 0;
};

// A text setting, "" when it is missing.
inline std::string SettingText(obs_data_t *settings, const char *key)
{
	const char *value = obs_data_get_string(settings, key);
	return value ? value : "";
}

// The output stops on its own with the code; a reason (RtcOutput::StopReason) goes with it
// as the output's last error.
inline void SignalOutputStop(obs_output_t *output, int code, const char *reason = nullptr)
{
	if (reason)
		obs_output_set_last_error(output, reason);
	obs_output_signal_stop(output, code);
}

// One RTC output module: its output id and name, the tag of create's failure line
// ("CreateZephyrLink"), and the accessor of its process-wide engine.
struct RtcOutputModule {
	const char *id;
	const char *name;
	const char *createTag;
	RtcOutputEngine *(*engine)();
};

// Registers the module's raw output (flags 3; frames come from the engine's raw taps).
// Called once from obs_module_load; the module record must outlive the module.
void RegisterRtcOutput(const RtcOutputModule &module);
