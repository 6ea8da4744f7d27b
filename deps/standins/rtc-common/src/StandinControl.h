#pragma once

#include "CallLog.h"
#include "MediaLog.h"
#include "RtcStandinProbe.h"
#include "SdkLog.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// What a probe asks of the engine of the moment.
class StandinEngine
{
public:
	virtual ~StandinEngine() = default;
	virtual bool WaitIdle(int timeoutMs) = 0;
	virtual bool CallbackRunning() = 0;
	virtual bool Joined() = 0;
	virtual bool RoomConnected() = 0;
	virtual std::vector<RtcStandin::RemoteView> Views() = 0;
	virtual std::string LogPath() = 0;
};

// What outlives one engine of a stand-in SDK: the probe's switches, the call and media
// logs, the playback devices with their volume and mute, and the engine of the moment.
struct StandinControl {
	std::mutex mutex;
	bool autoMode = true;
	bool roomOverridden = false;
	std::string roomAddress;
	std::map<std::string, int> failCalls;
	std::vector<RtcStandin::Device> playbackDevices;
	std::string currentPlayback;
	int playbackVolume = 80; // in the SDK's own range
	bool playbackMuted = false;

	CallLog calls;
	MediaLog media;

	StandinControl();
	// The code a test set for this call, 0 when it should do its work.
	int InjectedFailure(const std::string &name);
	// Logs a call made on the SDK; returns the failure a test injected for it (noted in the
	// SDK's log), 0 for none.
	int Begin(const char *name, std::vector<std::string> args, SdkLog &log);
	bool AutoMode();
	// The room of the next join: the test's, else the one the endpoints file names.
	std::string RoomAddress();
	void ResetDevices();
	std::vector<RtcStandin::Call> Calls(const std::string &name);

	// The engine between its creation and its destruction, with the lock that keeps it.
	std::mutex engineMutex;
	StandinEngine *engine = nullptr;
	template<typename Result>
	Result WithEngine(const std::function<Result(StandinEngine &)> &use, Result fallback)
	{
		std::lock_guard<std::mutex> lock(engineMutex);
		return engine ? use(*engine) : fallback;
	}
};
