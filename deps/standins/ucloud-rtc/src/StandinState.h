#pragma once

#include "CallLog.h"
#include "MediaLog.h"
#include "UCloudRtcProbe.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

// What outlives one engine: the probe's switches, the call and media logs, and the
// devices with their volume.
struct StandinState {
	std::mutex mutex;
	bool autoMode = true;
	bool roomOverridden = false;
	std::string roomAddress;
	std::map<std::string, int> failCalls;
	std::vector<UCloudRtcProbe::Device> playbackDevices;
	std::vector<UCloudRtcProbe::Device> recordDevices;
	std::string currentPlayback;
	std::string currentRecord;
	int speakerVolume = 80;

	CallLog calls;
	MediaLog media;

	StandinState();
	// The code set by FailCall for this call, 0 when it should do its work.
	int InjectedFailure(const std::string &name);
	bool AutoMode();
	std::string RoomAddress();
};

StandinState &Standin();
