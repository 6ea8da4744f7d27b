#include "enginekit/LiveCoreEngine.h"

#include <obs.h>

// The RTC output's procedures. Each is a plain pass-through to the output's procedure
// handler and does nothing without an RTC output.

namespace
{

// calldata that frees itself.
struct CallData {
	CallData() { calldata_init(&data); }
	~CallData() { calldata_free(&data); }
	CallData(const CallData &) = delete;
	CallData &operator=(const CallData &) = delete;
	calldata_t data;
};

} // namespace

bool LiveCoreEngine::IsActive() const
{
	int forced = forcedActive.load();
	if (forced >= 0)
		return forced == 1;
	return output && obs_output_active(output);
}

bool LiveCoreEngine::CallRtcProcedure(const char *name, calldata_t *data)
{
	if (!output || !outputIsRtc)
		return false;
	return proc_handler_call(obs_output_get_proc_handler(output), name, data);
}

void LiveCoreEngine::SetRTCClientRole(int role)
{
	Record("SetRTCClientRole(" + std::to_string(role) + ")");
	CallData call;
	calldata_set_int(&call.data, "client_role", role);
	CallRtcProcedure("SetClientRole", &call.data);
}

void LiveCoreEngine::UpdateMixStreamLayout(const std::vector<std::string> &rtcUids)
{
	std::string record = "UpdateMixStreamLayout(";
	for (size_t i = 0; i < rtcUids.size(); ++i)
		record += (i ? "," : "") + rtcUids[i];
	Record(record + ")");
	CallData call;
	calldata_set_ptr(&call.data, "userslist", const_cast<std::vector<std::string> *>(&rtcUids));
	CallRtcProcedure("UpdateStreamMixLayout", &call.data);
}

void LiveCoreEngine::SetRemoteUserView(int64_t window, const std::string &rtcUid)
{
	Record("SetRemoteUserView(" + std::to_string(window) + "," + rtcUid + ")");
	CallData call;
	calldata_set_int(&call.data, "window_id", window);
	calldata_set_string(&call.data, "userId", rtcUid.c_str());
	CallRtcProcedure("SetUserView", &call.data);
}

void LiveCoreEngine::SetRemoteStreamType(int type, const std::string &rtcUid)
{
	Record("SetRemoteStreamType(" + std::to_string(type) + "," + rtcUid + ")");
	CallData call;
	calldata_set_string(&call.data, "userId", rtcUid.c_str());
	calldata_set_int(&call.data, "stream_type", type);
	CallRtcProcedure("SetUserStreamType", &call.data);
}

void LiveCoreEngine::SetMixLayoutMode(int mode)
{
	Record("SetMixLayoutMode(" + std::to_string(mode) + ")");
	CallData call;
	calldata_set_int(&call.data, "mixlayout", mode);
	CallRtcProcedure("SetMixLayoutMode", &call.data);
}

void LiveCoreEngine::ResetVideoEncoder(int width, int height, int fps, int kbps)
{
	Record("ResetVideoEncoder(" + std::to_string(width) + "x" + std::to_string(height) + "," +
	       std::to_string(fps) + "," + std::to_string(kbps) + ")");
	CallData call;
	calldata_set_int(&call.data, "width", width);
	calldata_set_int(&call.data, "height", height);
	calldata_set_int(&call.data, "fps", fps);
	calldata_set_int(&call.data, "bitrate", kbps);
	CallRtcProcedure("ResetVideoEncoder", &call.data);
}

int LiveCoreEngine::PlaybackVolume()
{
	CallData call;
	if (!CallRtcProcedure("PlaybackVolume", &call.data))
		return 0;
	return static_cast<int>(calldata_int(&call.data, "volume"));
}

void LiveCoreEngine::SetPlaybackVolume(int volume)
{
	Record("SetPlaybackVolume(" + std::to_string(volume) + ")");
	CallData call;
	calldata_set_int(&call.data, "volume", volume);
	CallRtcProcedure("SetPlaybackVolume", &call.data);
}

bool LiveCoreEngine::PlaybackDeviceMute()
{
	CallData call;
	if (!CallRtcProcedure("PlaybackDeviceMute", &call.data))
		return false;
	return calldata_bool(&call.data, "mute");
}

void LiveCoreEngine::EnumPlaybackDevices(std::vector<AudioDevsInfo> *devices)
{
	Record("EnumPlaybackDevices");
	if (!devices)
		return;
	CallData call;
	calldata_set_ptr(&call.data, "devices", devices);
	CallRtcProcedure("EnumPlaybackDevices", &call.data);
}

void LiveCoreEngine::SetPlaybackDevice(const std::string &deviceId)
{
	Record("SetPlaybackDevice(" + deviceId + ")");
	CallData call;
	calldata_set_string(&call.data, "deviceId", deviceId.c_str());
	CallRtcProcedure("SetPlaybackDevice", &call.data);
}

void LiveCoreEngine::CallOutputProcedure(const char *name, const char *argument, bool value)
{
	CallData call;
	calldata_set_bool(&call.data, argument, value);
	CallRtcProcedure(name, &call.data);
}
