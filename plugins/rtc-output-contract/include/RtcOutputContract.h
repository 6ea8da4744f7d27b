#pragma once

// The contract between the engine and its RTC output modules ("zephyr_link",
// "quill_link", "brisk_link"): output ids, settings keys, the procedures the engine calls
// on the output's handler, and the events the output reports through the engine's
// "InteractEngineCallback". Both sides include this header, so the records and vectors
// passed by address have one layout.

#include <callback/calldata.h>
#include <callback/proc.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace RtcOutput
{

constexpr char ZephyrLinkId[] = "zephyr_link";
constexpr char QuillLinkId[] = "quill_link";
constexpr char BriskLinkId[] = "brisk_link";

// Settings of the output. The engine writes the create keys before it creates the output
// and the start keys before it starts it; start itself writes the three audio keys.
namespace Key
{
// read at create
constexpr char AppId[] = "rtc_app_id";
constexpr char AppKey[] = "rtc_app_key";
constexpr char Token[] = "token";
constexpr char Channel[] = "channel";
constexpr char RtcUid[] = "rtcUid";
constexpr char UserType[] = "userType";
constexpr char LogPath[] = "log_path";
constexpr char CdnAppId[] = "cdn_app_id";
constexpr char CdnBizId[] = "cdn_biz_id";
constexpr char MixStreamEnabled[] = "MixStreamEnabled";
// The picture the CDN shows where the mixed stream has none: an address on the service's
// picture host (brisk_link).
constexpr char CdnBackground[] = "cdn_background";
// written by start from the media core's audio output
constexpr char SamplesPerSec[] = "samplesPerSec";
constexpr char Speakers[] = "speakers";
constexpr char Format[] = "format";
// read at start
constexpr char MixLayout[] = "mixlayout";
constexpr char Url[] = "url";
constexpr char Width[] = "width";
constexpr char Height[] = "height";
constexpr char Fps[] = "fps";
constexpr char Bitrate[] = "bitrate";
} // namespace Key

// "userType" of the room's host: it publishes at join and drives the CDN push and mix.
constexpr char HostUserType[] = "teacher";

// Why an output stopped on its own where its stop code says too little: the output sets
// one of these as its last error (obs_output_set_last_error) before it signals the stop,
// whose code stays OBS_OUTPUT_CONNECT_FAILED. The engine reads it from the "stop" signal.
namespace StopReason
{
// The room put the output out for good (kicked).
constexpr char RemovedFromRoom[] = "removed from the room";
// The room refused to take what the host publishes.
constexpr char PublishRefused[] = "the room refused the publish";
} // namespace StopReason

// A procedure as the output declares it on its handler and as the engine calls it.
struct Procedure {
	const char *declaration;
	const char *name;
};

// The fifteen procedures, in the order the output adds them. Calldata per procedure:
//   SetUserView            in "window_id" int64 (0 stops), in "userId" string
//   SetUserStreamType      in "userId" string, in "stream_type" int64
//   SetClientRole          in "client_role" int64 (1 publish, 2 stop publishing)
//   ResetVideoEncoder      in "width", "height", "fps", "bitrate" int64
//   MuteLocalAudioStream, MuteLocalVideoStream, MuteAllRemoteVideoStream   in "mute" bool
//   UpdateStreamMixLayout  in "userslist" pointer to std::vector<std::string> (first = main)
//   SetMixLayoutMode       in "mixlayout" int64
//   EnumPlaybackDevices    in "devices" pointer to std::vector<PlaybackDeviceRecord>
//   SetPlaybackDevice      in "deviceId" string
//   PlaybackVolume         out "volume" int64
//   SetPlaybackVolume      in "volume" int64
//   PlaybackDeviceMute     out "mute" bool
//   MutePlaybackDevice     in "mute" bool; the output answers with event 1
namespace Proc
{
constexpr Procedure SetUserView{"void SetUserView()", "SetUserView"};
constexpr Procedure SetUserStreamType{"void SetUserStreamType()", "SetUserStreamType"};
constexpr Procedure SetClientRole{"void SetClientRole()", "SetClientRole"};
constexpr Procedure ResetVideoEncoder{"void ResetVideoEncoder()", "ResetVideoEncoder"};
constexpr Procedure MuteLocalAudioStream{"void MuteLocalAudioStream()", "MuteLocalAudioStream"};
constexpr Procedure MuteLocalVideoStream{"void MuteLocalVideoStream()", "MuteLocalVideoStream"};
constexpr Procedure MuteAllRemoteVideoStream{"void MuteAllRemoteVideoStream()",
					     "MuteAllRemoteVideoStream"};
constexpr Procedure UpdateStreamMixLayout{"void UpdateStreamMixLayout()", "UpdateStreamMixLayout"};
constexpr Procedure SetMixLayoutMode{"void SetMixLayoutMode()", "SetMixLayoutMode"};
constexpr Procedure EnumPlaybackDevices{"void EnumPlaybackDevices()", "EnumPlaybackDevices"};
constexpr Procedure SetPlaybackDevice{"void SetPlaybackDevice()", "SetPlaybackDevice"};
constexpr Procedure PlaybackVolume{"void PlaybackVolume()", "PlaybackVolume"};
constexpr Procedure SetPlaybackVolume{"void SetPlaybackVolume()", "SetPlaybackVolume"};
constexpr Procedure PlaybackDeviceMute{"void PlaybackDeviceMute()", "PlaybackDeviceMute"};
constexpr Procedure MutePlaybackDevice{"void MutePlaybackDevice()", "MutePlaybackDevice"};

// Added by the engine before the start; the output only calls it.
constexpr Procedure InteractEngineCallback{
	"void InteractEngineCallback(in int callback, in int param, in string uid)",
	"InteractEngineCallback"};
} // namespace Proc

constexpr size_t ProcedureCount = 15;

// Calldata names of the procedures.
namespace Arg
{
constexpr char WindowId[] = "window_id";
constexpr char UserId[] = "userId";
constexpr char StreamType[] = "stream_type";
constexpr char ClientRole[] = "client_role";
constexpr char Width[] = "width";
constexpr char Height[] = "height";
constexpr char Fps[] = "fps";
constexpr char Bitrate[] = "bitrate";
constexpr char Mute[] = "mute";
constexpr char UsersList[] = "userslist";
constexpr char MixLayout[] = "mixlayout";
constexpr char Devices[] = "devices";
constexpr char DeviceId[] = "deviceId";
constexpr char Volume[] = "volume";
} // namespace Arg

} // namespace RtcOutput

// The value of "callback" in an event's calldata.
enum class InteractEvent : int64_t {
	LocalJoinLeave = 0,      // "uid" own id, "param" bool: 0 joined, 1 left
	PlaybackDeviceMuted = 1, // "param" bool: the new mute state
	RemoteUserJoinLeave = 2, // "uid" remote id, "param" bool: 0 joined, 1 left
	TokenRequest = 3,        // nothing else
	ConnectionState = 4,     // "param" int64: 1 lost, 0 recovered
	CdnPushState = 5,        // "param" int64: 3 running, 2 failed (a re-push follows), 1 recovering
	NetworkQuality = 6,      // "param" int64: quality bucket 0 to 4
	VolumeLevel = 7,         // "uid" user id ("0" the local user), "param" int64: level 0 to 9
	ActiveSpeaker = 8,       // "uid" user id
	RemoteAudioMuted = 9,    // "uid" remote id, "param" bool: 1 muted
	RemoteVideoMuted = 10,   // "uid" remote id, "param" bool: 1 muted
};

// CDN push state of a host output.
enum class PushState : int {
	Idle = 0,     // joined, no push address yet
	Starting = 1, // push address added after the first publish
	Running = 2,  // the vendor reports the push running; data capture has begun
	Stopped = 3,  // removed by stop or abandoned after a failure
};

// One playback device as EnumPlaybackDevices hands it over: two NUL-terminated strings of
// at most 511 bytes each. Longer texts are cut at a character boundary.
struct PlaybackDeviceRecord {
	char name[512];
	char id[512];

	PlaybackDeviceRecord() { name[0] = id[0] = '\0'; }
	PlaybackDeviceRecord(const char *deviceName, const char *deviceId)
	{
		CopyField(name, deviceName);
		CopyField(id, deviceId);
	}

	template<size_t N> static void CopyField(char (&field)[N], const char *text)
	{
		// Up to the last character that ends within the field: never half of a UTF-8
		// sequence.
		size_t length = 0, whole = 0;
		while (text && length < N - 1 && text[length]) {
			++length;
			if ((uint8_t(text[length]) & 0xC0) != 0x80)
				whole = length;
		}
		if (whole)
			memcpy(field, text, whole);
		field[whole] = '\0';
	}
};
static_assert(sizeof(PlaybackDeviceRecord) == 1024, "two strings of 512 bytes");

namespace RtcOutput
{

// Channels of a media core speaker layout: 1 to 6 and 8 are that many, anything else 0.
inline int ChannelCount(int speakers)
{
	switch (speakers) {
	case 1:
	case 2:
	case 3:
	case 4:
	case 5:
	case 6:
	case 8:
		return speakers;
	default:
		return 0;
	}
}

// Quality bucket (event 6) of an SDK quality value up to worst (5 or 6): 0 (unknown) -> 4,
// 1-2 -> 1, 3-4 -> 2, 5 up to worst -> 3, anything else (taken unsigned) 0.
inline int64_t QualityBucket(int quality, unsigned worst = 6)
{
	const unsigned q = unsigned(quality);
	if (q == 0)
		return 4;
	if (q <= 2)
		return 1;
	if (q <= 4)
		return 2;
	return q <= worst ? 3 : 0;
}

// Bytes per sample of a media core audio format: 8-bit 1, 16-bit 2, 32-bit and float 4,
// unknown 0 (planar or not).
inline int BytesPerSample(int audioFormat)
{
	switch (audioFormat) {
	case 1:
	case 5:
		return 1;
	case 2:
	case 6:
		return 2;
	case 3:
	case 4:
	case 7:
	case 8:
		return 4;
	default:
		return 0;
	}
}

// One event, built as the engine reads it: "callback" int64, then "uid" (a string stored
// with its terminator) and "param" (1-byte bool or int64) where the code carries them.
// The calldata is fresh for each event and freed afterwards.
class EventCall
{
public:
	explicit EventCall(InteractEvent code)
	{
		calldata_init(&data);
		calldata_set_int(&data, "callback", int64_t(code));
	}
	~EventCall() { calldata_free(&data); }
	EventCall(const EventCall &) = delete;
	EventCall &operator=(const EventCall &) = delete;

	EventCall &Uid(const char *uid)
	{
		calldata_set_string(&data, "uid", uid ? uid : "");
		return *this;
	}
	EventCall &Param(bool value)
	{
		calldata_set_bool(&data, "param", value);
		return *this;
	}
	EventCall &Param(int64_t value)
	{
		calldata_set_int(&data, "param", value);
		return *this;
	}
	// A new code on the same calldata; "uid" and "param" keep their values until set.
	EventCall &Code(InteractEvent code)
	{
		calldata_set_int(&data, "callback", int64_t(code));
		return *this;
	}

	void Send(proc_handler_t *handler)
	{
		proc_handler_call(handler, Proc::InteractEngineCallback.name, &data);
	}

	calldata_t *Data() { return &data; }

private:
	calldata_t data;
};

} // namespace RtcOutput
