#pragma once

// The probe functions every RTC SDK stand-in offers, declared inside its own probe
// namespace (TrtcProbe, AgoraProbe): RTC_STANDIN_PROBE_FUNCTIONS(its export attribute).
// Everything works on the engine of the moment; without one, the engine's answers are
// false or empty.

#include "RtcStandinProbe.h"

#define RTC_STANDIN_PROBE_FUNCTIONS(API)                                                     \
	using Call = RtcStandin::Call;                                                       \
	using VideoLog = RtcStandin::VideoLog;                                               \
	using AudioLog = RtcStandin::AudioLog;                                               \
	using RemoteView = RtcStandin::RemoteView;                                           \
	using Device = RtcStandin::Device;                                                   \
	/* The engine exists, its callback thread runs, it is in the room / on its link. */  \
	API bool EngineExists();                                                             \
	API bool CallbackThreadRunning();                                                    \
	API bool Joined();                                                                   \
	API bool RoomConnected();                                                            \
	API std::vector<Call> Calls();                                                       \
	/* Only the calls of that name, oldest first. */                                     \
	API std::vector<Call> Calls(const std::string &name);                                \
	API void ClearCalls();                                                               \
	API VideoLog Video();                                                                \
	API AudioLog Audio();                                                                \
	/* A copy of the last accepted video frame; empty before the first. */               \
	API std::vector<uint8_t> LastVideoFrame(int *width, int *height);                    \
	API void ClearMedia();                                                               \
	/* On by default: without a room the SDK answers by itself (a join without a token   \
	   is refused, an added CDN push runs 50 ms later). Off, only Emit speaks. */        \
	API void SetAuto(bool on);                                                           \
	API bool Auto();                                                                     \
	/* The room of the local service ("127.0.0.1:port"), by default the one the file      \
	   KORVOLIVE_ENDPOINTS names; empty keeps the SDK off any room. Next join on. */     \
	API void SetRoomAddress(const std::string &hostAndPort);                             \
	API void UseDefaultRoomAddress();                                                    \
	API std::string RoomAddress();                                                       \
	/* The next calls of that name return code instead of working (0 clears). */         \
	API void FailCall(const std::string &name, int code);                                \
	/* Waits until the callback thread has nothing queued or due. False on timeout. */   \
	API bool WaitIdle(int timeoutMs = 5000);                                             \
	API std::vector<RemoteView> RemoteViews();                                           \
	/* Playback devices, the first the default; volume in the SDK's own range. */        \
	API void SetPlaybackDevices(const std::vector<Device> &devices);                     \
	API std::string CurrentPlaybackDevice();                                             \
	API int PlaybackVolume();                                                            \
	API void SetPlaybackVolume(int volume);                                              \
	API bool PlaybackMuted();                                                            \
	API std::string LogFilePath();
