/*
 * Packs the arguments of each call into a calldata, sends it through CallRtcProcedure to the
 * output, and reads an answer back from the same calldata where there is one. Values are found by
 * name, so the names used here must match those the output's procedures read. Setters ignore
 * whether the call got through, while the two getters fall back to 0 or false.
 */
#include "enginekit/LiveCoreEngine.h"
#include "EngineStreamOutput.h"

#include <obs.h>

// The RTC output's procedures, called by the names the output declares them under. Each
// is a plain pass-through to the output's procedure handler and does nothing without an
// RTC output.

namespace
{

// calldata that frees itself.
struct CallData {
	// Starts empty, which calldata_free accepts, so a call without arguments needs no special
	// case.
	CallData() { calldata_init(&data); }
	~CallData() { calldata_free(&data); }
	// A copy would share the buffer, and both destructors would free it.
	CallData(const CallData &) = delete;
	CallData &operator=(const CallData &) = delete;
	calldata_t data;
};

} // namespace

namespace Proc = RtcOutput::Proc;
namespace Arg = RtcOutput::Arg;

// Returns false without an output, in a mode other than RTC, or when the handler knows no
// procedure of that name. True means that the procedure ran, not that it succeeded.
bool LiveCoreEngine::CallRtcProcedure(const char *name, calldata_t *data)
{
	obs_output_t *output = streams->Output();
	if (!output || !streams->IsRtc())
		return false;
	return proc_handler_call(obs_output_get_proc_handler(output), name, data);
}

void LiveCoreEngine::SetRTCClientRole(int role)
{
	Record("SetRTCClientRole(" + std::to_string(role) + ")");
	CallData call;
	calldata_set_int(&call.data, Arg::ClientRole, role);
	CallRtcProcedure(Proc::SetClientRole.name, &call.data);
}

void LiveCoreEngine::UpdateMixStreamLayout(const std::vector<std::string> &rtcUids)
{
	std::string record = "UpdateMixStreamLayout(";
	// The comma goes before each id but the first: the ids a and b give
	// UpdateMixStreamLayout(a,b).
	for (size_t i = 0; i < rtcUids.size(); ++i)
		record += (i ? "," : "") + rtcUids[i];
	Record(record + ")");
	CallData call;
	// Passes the address of the caller's vector, not a copy. That holds because the procedure runs
	// before CallRtcProcedure returns. The cast is needed as calldata takes only non-const
	// pointers.
	calldata_set_ptr(&call.data, Arg::UsersList,
			 const_cast<std::vector<std::string> *>(&rtcUids));
	CallRtcProcedure(Proc::UpdateStreamMixLayout.name, &call.data);
}

void LiveCoreEngine::SetRemoteUserView(int64_t window, const std::string &rtcUid)
{
	Record("SetRemoteUserView(" + std::to_string(window) + "," + rtcUid + ")");
	CallData call;
	// calldata stores integers as 64 bits, so a window handle of that size is kept whole.
	calldata_set_int(&call.data, Arg::WindowId, window);
	// calldata copies the characters, so the string need not outlive this line.
	calldata_set_string(&call.data, Arg::UserId, rtcUid.c_str());
	CallRtcProcedure(Proc::SetUserView.name, &call.data);
}

void LiveCoreEngine::SetRemoteStreamType(int type, const std::string &rtcUid)
{
	Record("SetRemoteStreamType(" + std::to_string(type) + "," + rtcUid + ")");
	CallData call;
	calldata_set_string(&call.data, Arg::UserId, rtcUid.c_str());
	calldata_set_int(&call.data, Arg::StreamType, type);
	CallRtcProcedure(Proc::SetUserStreamType.name, &call.data);
}

void LiveCoreEngine::SetMixLayoutMode(int mode)
{
	Record("SetMixLayoutMode(" + std::to_string(mode) + ")");
	CallData call;
	calldata_set_int(&call.data, Arg::MixLayout, mode);
	CallRtcProcedure(Proc::SetMixLayoutMode.name, &call.data);
}

void LiveCoreEngine::ResetVideoEncoder(int width, int height, int fps, int kbps)
{
	// A call with 1280, 720, 30 and 2000 is recorded as ResetVideoEncoder(1280x720,30,2000).
	Record("ResetVideoEncoder(" + std::to_string(width) + "x" + std::to_string(height) + "," +
	       std::to_string(fps) + "," + std::to_string(kbps) + ")");
	CallData call;
	calldata_set_int(&call.data, Arg::Width, width);
	calldata_set_int(&call.data, Arg::Height, height);
	calldata_set_int(&call.data, Arg::Fps, fps);
	calldata_set_int(&call.data, Arg::Bitrate, kbps);
	CallRtcProcedure(Proc::ResetVideoEncoder.name, &call.data);
}

int LiveCoreEngine::PlaybackVolume()
{
	CallData call;
	// The 0 for a call that did not get through looks the same as a volume of 0, so callers cannot
	// tell the two apart.
	if (!CallRtcProcedure(Proc::PlaybackVolume.name, &call.data))
		return 0;
	return static_cast<int>(calldata_int(&call.data, Arg::Volume));
}

void LiveCoreEngine::SetPlaybackVolume(int volume)
{
	Record("SetPlaybackVolume(" + std::to_string(volume) + ")");
	CallData call;
	calldata_set_int(&call.data, Arg::Volume, volume);
	CallRtcProcedure(Proc::SetPlaybackVolume.name, &call.data);
}

bool LiveCoreEngine::PlaybackDeviceMute()
{
	CallData call;
	if (!CallRtcProcedure(Proc::PlaybackDeviceMute.name, &call.data))
		return false;
	// A procedure that sets no value also gives false, the default of calldata_bool.
	return calldata_bool(&call.data, Arg::Mute);
}

void LiveCoreEngine::EnumPlaybackDevices(std::vector<AudioDevsInfo> *devices)
{
	Record("EnumPlaybackDevices");
	if (!devices)
		return;
	CallData call;
	// The procedure works on the caller's vector itself. Without an RTC output the vector keeps
	// what it held.
	calldata_set_ptr(&call.data, Arg::Devices, devices);
	CallRtcProcedure(Proc::EnumPlaybackDevices.name, &call.data);
}

void LiveCoreEngine::SetPlaybackDevice(const std::string &deviceId)
{
	Record("SetPlaybackDevice(" + deviceId + ")");
	CallData call;
	calldata_set_string(&call.data, Arg::DeviceId, deviceId.c_str());
	CallRtcProcedure(Proc::SetPlaybackDevice.name, &call.data);
}

// Shared by the mute switches, whose procedures take a single bool; the caller names both the
// procedure and the argument.
void LiveCoreEngine::CallOutputProcedure(const char *name, const char *argument, bool value)
{
	CallData call;
	calldata_set_bool(&call.data, argument, value);
	CallRtcProcedure(name, &call.data);
}
