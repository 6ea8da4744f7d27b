#pragma once

// What tests see of and do to the UCloud RTC SDK stand-in: the calls made on it, the frames
// pushed into it, its remote views, its devices, and listener events scripted by hand.
// Everything here works on the engine of the moment; without one, Emit* returns false.

#include "RtcStandinProbe.h"
#include "UCloudRtcComDefine.h"

#include <cstdint>
#include <string>
#include <vector>

#define UCLOUD_RTC_PROBE_API __attribute__((visibility("default")))

namespace UCloudRtcProbe
{

using Call = RtcStandin::Call;
using VideoLog = RtcStandin::VideoLog;
using AudioLog = RtcStandin::AudioLog;
using RemoteView = RtcStandin::RemoteView;
using Device = RtcStandin::Device;

// The engine exists (between sharedInstance and destroy).
UCLOUD_RTC_PROBE_API bool EngineExists();
// The callback thread of the engine of the moment runs.
UCLOUD_RTC_PROBE_API bool CallbackThreadRunning();
UCLOUD_RTC_PROBE_API bool Joined();
UCLOUD_RTC_PROBE_API bool RoomConnected();

UCLOUD_RTC_PROBE_API std::vector<Call> Calls();
// Only the calls of that name, oldest first.
UCLOUD_RTC_PROBE_API std::vector<Call> Calls(const std::string &name);
UCLOUD_RTC_PROBE_API void ClearCalls();

UCLOUD_RTC_PROBE_API VideoLog Video();
UCLOUD_RTC_PROBE_API AudioLog Audio();
// A copy of the last accepted video frame, as pushed; empty before the first.
UCLOUD_RTC_PROBE_API std::vector<uint8_t> LastVideoFrame(int *width, int *height);
UCLOUD_RTC_PROBE_API void ClearMedia();

// On by default: without a room the SDK answers join, leave, publish, unpublish,
// subscribe and mute with success, and reports an added CDN push running 50 ms later.
// Off, it answers nothing by itself; events come from the room or from Emit*.
UCLOUD_RTC_PROBE_API void SetAuto(bool on);
UCLOUD_RTC_PROBE_API bool Auto();

// The room of the local service ("127.0.0.1:port"). By default it is read from the file
// KORVOLIVE_ENDPOINTS names; an empty address keeps the SDK off any room. Applies to the
// next join.
UCLOUD_RTC_PROBE_API void SetRoomAddress(const std::string &hostAndPort);
UCLOUD_RTC_PROBE_API void UseDefaultRoomAddress();
UCLOUD_RTC_PROBE_API std::string RoomAddress();

// The next calls of that name return code instead of doing their work (0 clears).
UCLOUD_RTC_PROBE_API void FailCall(const std::string &name, int code);

// Waits until the callback thread has nothing queued or due within timeoutMs and runs
// nothing. False on timeout.
UCLOUD_RTC_PROBE_API bool WaitIdle(int timeoutMs = 5000);

UCLOUD_RTC_PROBE_API std::vector<RemoteView> RemoteViews();

// Playback devices in the SDK's order; the first is the default. Recording devices too.
UCLOUD_RTC_PROBE_API void SetPlaybackDevices(const std::vector<Device> &devices);
UCLOUD_RTC_PROBE_API void SetRecordDevices(const std::vector<Device> &devices);
UCLOUD_RTC_PROBE_API std::string CurrentPlaybackDevice();
UCLOUD_RTC_PROBE_API std::string CurrentRecordDevice();
UCLOUD_RTC_PROBE_API int SpeakerVolume();
UCLOUD_RTC_PROBE_API void SetSpeakerVolume(int volume);

UCLOUD_RTC_PROBE_API std::string LogFilePath();

// One scripted call per listener method, queued on the callback thread.
UCLOUD_RTC_PROBE_API bool EmitServerDisconnect();
UCLOUD_RTC_PROBE_API bool EmitJoinRoom(int code, const std::string &msg, const std::string &uid,
				       const std::string &roomId);
UCLOUD_RTC_PROBE_API bool EmitLeaveRoom(int code, const std::string &msg, const std::string &uid,
					const std::string &roomId);
UCLOUD_RTC_PROBE_API bool EmitRejoining(const std::string &uid, const std::string &roomId);
UCLOUD_RTC_PROBE_API bool EmitReJoinRoomResult(const std::string &uid, const std::string &roomId);
UCLOUD_RTC_PROBE_API bool EmitLocalPublish(int code, const std::string &msg,
					   const std::string &uid, int mediaType);
UCLOUD_RTC_PROBE_API bool EmitLocalUnPublish(int code, const std::string &msg,
					     const std::string &uid, int mediaType);
UCLOUD_RTC_PROBE_API bool EmitRemoteUserJoin(const std::string &uid);
UCLOUD_RTC_PROBE_API bool EmitRemoteUserLeave(const std::string &uid, int reason);
UCLOUD_RTC_PROBE_API bool EmitRemotePublish(const std::string &uid, int mediaType);
UCLOUD_RTC_PROBE_API bool EmitRemoteUnPublish(const std::string &uid, int mediaType);
UCLOUD_RTC_PROBE_API bool EmitSubscribeResult(int code, const std::string &msg,
					      const std::string &uid, int mediaType);
UCLOUD_RTC_PROBE_API bool EmitUnSubscribeResult(int code, const std::string &msg,
						const std::string &uid, int mediaType);
UCLOUD_RTC_PROBE_API bool EmitLocalStreamMuteRsp(int code, const std::string &msg, int trackType,
						 bool mute);
UCLOUD_RTC_PROBE_API bool EmitRemoteStreamMuteRsp(int code, const std::string &msg,
						  const std::string &uid, int trackType, bool mute);
UCLOUD_RTC_PROBE_API bool EmitRemoteTrackNotify(const std::string &uid, int mediaType,
						int trackType, bool mute);
UCLOUD_RTC_PROBE_API bool EmitRemoteAudioLevel(const std::string &uid, int volume);
UCLOUD_RTC_PROBE_API bool EmitNetworkQuality(const std::string &uid, int kind, int quality);
UCLOUD_RTC_PROBE_API bool EmitRtmpStreamingStateChanged(int state, const std::string &url,
							int code);
UCLOUD_RTC_PROBE_API bool EmitRtmpUpdateMixStreamRes(int cmd, int code, const std::string &msg);
UCLOUD_RTC_PROBE_API bool EmitLocalAudioLevel(int volume);
UCLOUD_RTC_PROBE_API bool EmitKickoff(int code);
UCLOUD_RTC_PROBE_API bool EmitWarning(int code);
UCLOUD_RTC_PROBE_API bool EmitError(int code);

} // namespace UCloudRtcProbe
