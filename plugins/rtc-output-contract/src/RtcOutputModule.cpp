// The glue every RTC output module shares: the output record, its callbacks, and the
// fifteen procedures turned into calls on the module's engine. Each module links its own
// copy, so the record below is the module's own.

#include "RtcOutputEngine.h"

#include <obs-module.h>

#include <chrono>
#include <exception>
#include <thread>

namespace
{

// Set before the output is registered, because GetName, Create and Engine() read it without a
// check.
const RtcOutputModule *module = nullptr;

// What libobs hands back to Destroy and Start. The engine is not held here; the callbacks ask for
// it through Engine().
struct OutputData {
	obs_output_t *output;
};

RtcOutputEngine *Engine()
{
	return module->engine();
}

// A missing argument leaves the pointer null and reads as "". The result is a copy, so it does not
// depend on the calldata's memory.
std::string ArgString(calldata_t *data, const char *name)
{
	const char *text = nullptr;
	calldata_get_string(data, name, &text);
	return text ? text : "";
}

// A missing argument reads as 0; the procedures do not tell that apart from a 0 the caller sent.
int64_t ArgInt(calldata_t *data, const char *name)
{
	long long value = 0;
	calldata_get_int(data, name, &value);
	return value;
}

// A missing argument reads as false, which for the mute procedures means unmute.
bool ArgBool(calldata_t *data, const char *name)
{
	bool value = false;
	calldata_get_bool(data, name, &value);
	return value;
}

namespace Arg = RtcOutput::Arg;

// The procedures run on the caller's thread.
void SetUserViewProc(void *, calldata_t *d)
{
	// The engine's result is dropped here, so the caller learns nothing of a refusal.
	Engine()->SetUserView(ArgString(d, Arg::UserId), ArgInt(d, Arg::WindowId));
}
void SetUserStreamTypeProc(void *, calldata_t *d)
{
	Engine()->SetUserStreamType(ArgString(d, Arg::UserId), ArgInt(d, Arg::StreamType));
}
void SetClientRoleProc(void *, calldata_t *d)
{
	Engine()->SetClientRole(int(ArgInt(d, Arg::ClientRole)));
}
void ResetVideoEncoderProc(void *, calldata_t *d)
{
	// The last argument is initial: a call through this procedure is never the initial one.
	Engine()->ResetVideoEncoder(int(ArgInt(d, Arg::Width)), int(ArgInt(d, Arg::Height)),
				    int(ArgInt(d, Arg::Fps)), int(ArgInt(d, Arg::Bitrate)), false);
}
void MuteLocalAudioStreamProc(void *, calldata_t *d)
{
	Engine()->MuteLocalAudio(ArgBool(d, Arg::Mute));
}
void MuteLocalVideoStreamProc(void *, calldata_t *d)
{
	Engine()->MuteLocalVideo(ArgBool(d, Arg::Mute));
}
void MuteAllRemoteVideoStreamProc(void *, calldata_t *d)
{
	Engine()->MuteAllRemoteVideoStream(ArgBool(d, Arg::Mute));
}
void UpdateStreamMixLayoutProc(void *, calldata_t *d)
{
	// The calldata carries a pointer to the caller's own vector, which must live until the call
	// returns. Without a list the engine is not called; an empty list does reach it.
	auto *list = static_cast<std::vector<std::string> *>(calldata_ptr(d, Arg::UsersList));
	if (list)
		Engine()->UpdateStreamMixLayout(*list);
}
void SetMixLayoutModeProc(void *, calldata_t *d)
{
	Engine()->SetMixLayoutMode(int(ArgInt(d, Arg::MixLayout)));
}
void EnumPlaybackDevicesProc(void *, calldata_t *d)
{
	// The engine is given the caller's vector itself, so the records need no copy through the
	// calldata.
	Engine()->EnumPlaybackDevices(
	    static_cast<std::vector<PlaybackDeviceRecord> *>(calldata_ptr(d, Arg::Devices)));
}
void SetPlaybackDeviceProc(void *, calldata_t *d)
{
	Engine()->SetPlaybackDevice(ArgString(d, Arg::DeviceId));
}
void PlaybackVolumeProc(void *, calldata_t *d)
{
	// The answer goes back in the caller's calldata, under the same key SetPlaybackVolumeProc
	// reads.
	calldata_set_int(d, Arg::Volume, Engine()->PlaybackVolume());
}
void SetPlaybackVolumeProc(void *, calldata_t *d)
{
	Engine()->SetPlaybackVolume(ArgInt(d, Arg::Volume));
}
void PlaybackDeviceMuteProc(void *, calldata_t *d)
{
	calldata_set_bool(d, Arg::Mute, Engine()->PlaybackDeviceMute());
}
void MutePlaybackDeviceProc(void *, calldata_t *d)
{
	Engine()->MutePlaybackDevice(ArgBool(d, Arg::Mute));
}

// Holds the contract's procedure by reference, so that object must live as long as the table.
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
// Checks the number of rows only: a row given twice in place of another, or paired with the wrong
// function, still compiles.
static_assert(sizeof(procedures) / sizeof(procedures[0]) == RtcOutput::ProcedureCount,
	      "every procedure of the contract");

const char *GetName(void *)
{
	return module->name;
}

// Adds the procedures before Init, so they are there even when Init returns false. An exception is
// logged and turned into null, as it must not pass into libobs's C code.
void *Create(obs_data_t *settings, obs_output_t *output)
{
	OutputData *data = nullptr;
	try {
		data = new OutputData{output};
		proc_handler_t *handler = obs_output_get_proc_handler(output);
		for (const ProcedureEntry &entry : procedures)
			proc_handler_add(handler, entry.procedure.declaration, entry.function,
					 data);
		Engine()->Init(settings, output);
		return data;
	} catch (const std::exception &error) {
		blog(LOG_ERROR, "[%s]:%s", module->createTag, error.what());
	} catch (const char *error) {
		blog(LOG_ERROR, "[%s]:%s", module->createTag, error);
	}
	// Reached only after an exception; data is still null if the allocation itself threw. The
	// procedures ignore the pointer they were registered with, so none of them reads the freed
	// record.
	delete data;
	return nullptr;
}

void Destroy(void *data)
{
	// Null is what Create returns after an exception.
	if (!data)
		return;
	Engine()->Destroy();
	delete static_cast<OutputData *>(data);
}

bool Start(void *data)
{
	obs_output_t *output = static_cast<OutputData *>(data)->output;
	// An output the room put out stops itself: libobs tells the stop before its thread has
	// ended the capture, so a start that follows at once waits for that end (briefly).
	for (int waited = 0; obs_output_active(output) && waited < 100; ++waited)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	// The wait above is at most 100 sleeps of 10 ms, about a second; after that this check decides
	// whether the start may go on.
	if (!obs_output_can_begin_data_capture(output, 0))
		return false;
	// Zeroed so that the rate and speakers are written as 0 if libobs has no audio to describe.
	obs_audio_info audio = {};
	obs_get_audio_info(&audio);
	const audio_output_info *mix = audio_output_get_info(obs_get_audio());
	// This is the output's own settings object with a reference added, so the three keys stay in
	// it after the start. They must be written before the engine's Start, which reads its settings
	// from here.
	obs_data_t *settings = obs_output_get_settings(output);
	obs_data_set_int(settings, RtcOutput::Key::SamplesPerSec, audio.samples_per_sec);
	obs_data_set_int(settings, RtcOutput::Key::Speakers, audio.speakers);
	obs_data_set_int(settings, RtcOutput::Key::Format, mix ? mix->format : AUDIO_FORMAT_UNKNOWN);
	// Kept in a variable so the settings reference is released whether or not the engine started.
	bool started = Engine()->Start(settings);
	obs_data_release(settings);
	return started;
}

// The stop time libobs passes is ignored, so the engine is told to stop at once.
void Stop(void *, uint64_t)
{
	Engine()->Stop();
}

// Frames come through the engine's raw taps; these only satisfy a raw output's record.
void RawVideo(void *, video_data *) {}
void RawAudio(void *, audio_data *) {}

} // namespace

void RegisterRtcOutput(const RtcOutputModule &rtcModule)
{
	module = &rtcModule;
	obs_output_info info = {};
	info.id = rtcModule.id;
	// Without the encoded flag libobs treats this as a raw output, which is why the record fills
	// in raw_video and raw_audio.
	info.flags = OBS_OUTPUT_VIDEO | OBS_OUTPUT_AUDIO;
	info.get_name = GetName;
	info.create = Create;
	info.destroy = Destroy;
	info.start = Start;
	info.stop = Stop;
	info.raw_video = RawVideo;
	info.raw_audio = RawAudio;
	// libobs copies the record, so info may be a local; the id it points to must stay valid.
	obs_register_output(&info);
}
