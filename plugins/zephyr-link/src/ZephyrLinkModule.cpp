// The zephyr-link module: one raw output, "zephyr_link", over the UCloud RTC SDK. The
// output's instance data holds only the output; the state lives in URTCEngine.

#include "URTCEngine.h"

#include <RtcOutputContract.h>

#include <obs-module.h>

#include <exception>
#include <string>
#include <vector>

OBS_DECLARE_MODULE()

namespace
{

struct ZephyrLinkData {
	obs_output_t *output;
};

std::string ArgString(calldata_t *data, const char *name)
{
	const char *text = nullptr;
	calldata_get_string(data, name, &text);
	return text ? text : "";
}

int64_t ArgInt(calldata_t *data, const char *name)
{
	long long value = 0;
	calldata_get_int(data, name, &value);
	return value;
}

bool ArgBool(calldata_t *data, const char *name)
{
	bool value = false;
	calldata_get_bool(data, name, &value);
	return value;
}

// The procedures run on the caller's thread.
void SetUserViewProc(void *, calldata_t *data)
{
	URTCEngine::Get()->SetUserView(ArgString(data, RtcOutput::Arg::UserId),
				       ArgInt(data, RtcOutput::Arg::WindowId));
}

void SetUserStreamTypeProc(void *, calldata_t *data)
{
	ArgString(data, RtcOutput::Arg::UserId);
	ArgInt(data, RtcOutput::Arg::StreamType); // one stream per user here
}

void SetClientRoleProc(void *, calldata_t *data)
{
	URTCEngine::Get()->SetClientRole(int(ArgInt(data, RtcOutput::Arg::ClientRole)));
}

void ResetVideoEncoderProc(void *, calldata_t *data)
{
	URTCEngine::Get()->ResetVideoEncoder(int(ArgInt(data, RtcOutput::Arg::Width)),
					     int(ArgInt(data, RtcOutput::Arg::Height)),
					     int(ArgInt(data, RtcOutput::Arg::Fps)),
					     int(ArgInt(data, RtcOutput::Arg::Bitrate)), false);
}

void MuteLocalAudioStreamProc(void *, calldata_t *data)
{
	URTCEngine::Get()->MuteLocalAudio(ArgBool(data, RtcOutput::Arg::Mute));
}

void MuteLocalVideoStreamProc(void *, calldata_t *data)
{
	URTCEngine::Get()->MuteLocalVideo(ArgBool(data, RtcOutput::Arg::Mute));
}

void MuteAllRemoteVideoStreamProc(void *, calldata_t *data)
{
	ArgBool(data, RtcOutput::Arg::Mute); // the SDK shows every subscribed stream
}

void UpdateStreamMixLayoutProc(void *, calldata_t *data)
{
	auto *list = static_cast<std::vector<std::string> *>(
	    calldata_ptr(data, RtcOutput::Arg::UsersList));
	if (list)
		URTCEngine::Get()->UpdateStreamMixLayout(*list);
}

void SetMixLayoutModeProc(void *, calldata_t *data)
{
	URTCEngine::Get()->SetMixLayoutMode(int(ArgInt(data, RtcOutput::Arg::MixLayout)));
}

void EnumPlaybackDevicesProc(void *, calldata_t *data)
{
	URTCEngine::Get()->EnumPlaybackDevices(static_cast<std::vector<PlaybackDeviceRecord> *>(
	    calldata_ptr(data, RtcOutput::Arg::Devices)));
}

void SetPlaybackDeviceProc(void *, calldata_t *data)
{
	URTCEngine::Get()->SetPlaybackDevice(ArgString(data, RtcOutput::Arg::DeviceId));
}

void PlaybackVolumeProc(void *, calldata_t *data)
{
	calldata_set_int(data, RtcOutput::Arg::Volume, URTCEngine::Get()->PlaybackVolume());
}

void SetPlaybackVolumeProc(void *, calldata_t *data)
{
	URTCEngine::Get()->SetPlaybackVolume(ArgInt(data, RtcOutput::Arg::Volume));
}

void PlaybackDeviceMuteProc(void *, calldata_t *data)
{
	calldata_set_bool(data, RtcOutput::Arg::Mute, URTCEngine::Get()->PlaybackDeviceMute());
}

void MutePlaybackDeviceProc(void *, calldata_t *data)
{
	URTCEngine::Get()->MutePlaybackDevice(ArgBool(data, RtcOutput::Arg::Mute));
}

struct ProcedureEntry {
	const RtcOutput::Procedure &procedure;
	proc_handler_proc_t function;
};

const ProcedureEntry procedures[] = {
	{RtcOutput::Proc::SetUserView, SetUserViewProc},
	{RtcOutput::Proc::SetUserStreamType, SetUserStreamTypeProc},
	{RtcOutput::Proc::SetClientRole, SetClientRoleProc},
	{RtcOutput::Proc::ResetVideoEncoder, ResetVideoEncoderProc},
	{RtcOutput::Proc::MuteLocalAudioStream, MuteLocalAudioStreamProc},
	{RtcOutput::Proc::MuteLocalVideoStream, MuteLocalVideoStreamProc},
	{RtcOutput::Proc::MuteAllRemoteVideoStream, MuteAllRemoteVideoStreamProc},
	{RtcOutput::Proc::UpdateStreamMixLayout, UpdateStreamMixLayoutProc},
	{RtcOutput::Proc::SetMixLayoutMode, SetMixLayoutModeProc},
	{RtcOutput::Proc::EnumPlaybackDevices, EnumPlaybackDevicesProc},
	{RtcOutput::Proc::SetPlaybackDevice, SetPlaybackDeviceProc},
	{RtcOutput::Proc::PlaybackVolume, PlaybackVolumeProc},
	{RtcOutput::Proc::SetPlaybackVolume, SetPlaybackVolumeProc},
	{RtcOutput::Proc::PlaybackDeviceMute, PlaybackDeviceMuteProc},
	{RtcOutput::Proc::MutePlaybackDevice, MutePlaybackDeviceProc},
};
static_assert(sizeof(procedures) / sizeof(procedures[0]) == RtcOutput::ProcedureCount,
	      "every procedure of the contract");

const char *zephyr_link_get_name(void *)
{
	return "ZephyrLink";
}

void *zephyr_link_create(obs_data_t *settings, obs_output_t *output)
{
	ZephyrLinkData *data = nullptr;
	try {
		data = new ZephyrLinkData{output};
		proc_handler_t *handler = obs_output_get_proc_handler(output);
		for (const ProcedureEntry &entry : procedures)
			proc_handler_add(handler, entry.procedure.declaration, entry.function,
					 data);
		URTCEngine::Get()->Init(settings, output);
		return data;
	} catch (const std::exception &error) {
		blog(LOG_ERROR, "[CreateZephyrLink]:%s", error.what());
	} catch (const char *error) {
		blog(LOG_ERROR, "[CreateZephyrLink]:%s", error);
	}
	delete data;
	return nullptr;
}

void zephyr_link_destroy(void *data)
{
	if (!data)
		return;
	URTCEngine::Get()->Destroy();
	delete static_cast<ZephyrLinkData *>(data);
}

bool zephyr_link_start(void *data)
{
	obs_output_t *output = static_cast<ZephyrLinkData *>(data)->output;
	if (!obs_output_can_begin_data_capture(output, 0))
		return false;
	obs_audio_info audio = {};
	obs_get_audio_info(&audio);
	const audio_output_info *mix = audio_output_get_info(obs_get_audio());
	obs_data_t *settings = obs_output_get_settings(output);
	obs_data_set_int(settings, RtcOutput::Key::SamplesPerSec, audio.samples_per_sec);
	obs_data_set_int(settings, RtcOutput::Key::Speakers, audio.speakers);
	obs_data_set_int(settings, RtcOutput::Key::Format, mix ? mix->format : AUDIO_FORMAT_UNKNOWN);
	bool started = URTCEngine::Get()->Start(settings);
	obs_data_release(settings);
	return started;
}

void zephyr_link_stop(void *, uint64_t)
{
	URTCEngine::Get()->Stop();
}

// Frames come through the engine's raw taps; these only satisfy a raw output's record.
void zephyr_link_raw_video(void *, video_data *) {}
void zephyr_link_raw_audio(void *, audio_data *) {}

} // namespace

bool obs_module_load(void)
{
	obs_output_info info = {};
	info.id = RtcOutput::ZephyrLinkId;
	info.flags = OBS_OUTPUT_VIDEO | OBS_OUTPUT_AUDIO;
	info.get_name = zephyr_link_get_name;
	info.create = zephyr_link_create;
	info.destroy = zephyr_link_destroy;
	info.start = zephyr_link_start;
	info.stop = zephyr_link_stop;
	info.raw_video = zephyr_link_raw_video;
	info.raw_audio = zephyr_link_raw_audio;
	obs_register_output(&info);
	return true;
}
