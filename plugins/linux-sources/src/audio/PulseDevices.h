#pragma once

#include <string>
#include <vector>

struct AudioDevice {
	std::string id;
	std::string name;
};

// What a short-lived connection to the PulseAudio server finds: the microphones (sources
// that are no sink's monitor) or the desktop outputs (the sinks' monitors). Never spawns a
// server; gives up after `timeoutMs`. `defaultPresent` tells whether the server has
// something that "default" records: a default source for the microphones (a sink's
// monitor when the server has no other source), a default sink for the desktop outputs.
struct AudioDeviceList {
	bool serverRunning = false;
	bool defaultPresent = false;
	std::vector<AudioDevice> devices;
};

AudioDeviceList ListAudioDevices(bool desktop, int timeoutMs = 1000);

// The ids the lists and the capture share.
extern const char *const kDefaultAudioDevice; // "default": the server's default (monitor)
extern const char *const kTestAudioDevice;    // "test_audio": silence, or a tone in tests
