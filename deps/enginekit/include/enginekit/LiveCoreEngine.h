#pragma once

#include <callback/calldata.h>
#include <util/config-file.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

struct obs_output;
struct obs_data_array;

enum OutputMode {
	OutputModeCDN = 0,
	OutputModeRTC = 1,
	OutputModeRecord = 2,
};

// Receives the RTC output's events ("callback", "param", "uid") on the output's thread.
typedef void (*OutputCallback)(void *context, calldata_t *data);
// Receives a speech-recognition result ("result") on the speech filter's thread.
typedef void (*SpeechCallback)(void *param, calldata_t *data);
// Receives the stored scene order (array of {"name"}) while the scenes load.
typedef void (*SceneOrderCallback)(struct obs_data_array *order, void *param);

// The engine: owns the profile, the output of the current output mode and the callbacks
// into the program. One object per process, created on first use, because sign-in sets
// the output mode before the engine starts.
class LiveCoreEngine
{
public:
	static LiveCoreEngine *GetEngine();

	// Opens (or creates) the profile "korvolive-studio/profiles/<fileName>" below the
	// configuration root, closing any profile open before.
	bool OpenProfile(const std::string &fileName);
	// The engine profile; null while none is open.
	config_t *Config() const { return profile; }

	int GetOutputMode() const { return outputMode.load(); }
	// Modes other than CDN, RTC and Record are refused with a log line.
	void ResetOutputMode(int mode);

	// Rebuilds the output of the current mode and installs the callback (null removes
	// it). False when the mode's output type is not available: no output then exists.
	bool ResetOutput(OutputCallback callback, void *context);

	// Stops the output and every callback into the program; when it returns no callback
	// runs or will run. Safe without a start and safe twice.
	void CloseEngine();

	// Room start.
	void LoadAudioSources();
	void LoadSceneSources(SceneOrderCallback callback, void *param);
	void LoadAudioFilter();
	void RemoveAudioFilter();
	void RemoveFacebeautyFilter();
	void AddNlsSpeechFilter(const std::string &appKey, const std::string &accessKeyId,
				const std::string &accessKeySecret, SpeechCallback callback,
				void *param);
	void ActiveNlsSpeechFilter(bool active);
	void RemoveNlsSpeechFilter();

	// Local mutes: the microphone (channel 2) and desktop audio (channel 1) sources, and
	// the RTC output's streams and playback device (nothing without an RTC output).
	void MuteInputAudioSource(bool mute);
	void MuteOutputAudioSource(bool mute);
	void MuteLocalAudioStream(bool mute);
	void MuteLocalVideoStream(bool mute);
	void MutePlaybackDevice(bool mute);
	void MuteLocalVideoSource(const std::string &name, bool mute);

	// True while any output runs (stream or recording).
	bool IsActive() const;

	// RTC output procedures; nothing without an RTC output. Role 1 broadcaster, 2
	// audience. Slot 0 of the layout is the large picture of the mix.
	void SetRTCClientRole(int role);
	void UpdateMixStreamLayout(const std::vector<std::string> &rtcUids);

private:
	LiveCoreEngine() = default;
	LiveCoreEngine(const LiveCoreEngine &) = delete;
	LiveCoreEngine &operator=(const LiveCoreEngine &) = delete;

	void Record(const std::string &call);
	void ReleaseOutput();
	bool CreateOutput(const char *outputId);
	static void ForwardOutputEvent(void *engine, calldata_t *data);
	// False when no callback is installed.
	bool DeliverOutputEvent(calldata_t *data);
	bool DeliverSpeechResult(calldata_t *data);
	void CallOutputProcedure(const char *name, const char *argument, bool value);

	friend class EngineProbe;

	config_t *profile = nullptr;
	std::atomic<int> outputMode{OutputModeCDN};
	struct obs_output *output = nullptr;

	// Held while a callback into the program runs, so clearing a callback waits for it.
	std::mutex callbackMutex;
	OutputCallback outputCallback = nullptr;
	void *outputContext = nullptr;
	SpeechCallback speechCallback = nullptr;
	void *speechParam = nullptr;
	bool speechActive = false;
	// -1 follows the output; 0 or 1 set by EngineProbe::ForceActive.
	std::atomic<int> forcedActive{-1};
};
