#pragma once

#include "enginekit/EngineInitParams.h"

#include <RtcOutputContract.h>
#include <callback/calldata.h>
#include <obs.hpp>
#include <util/config-file.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class IEngineEventHandler;
class EngineHandlerGate;
class EngineEventRelay;
class EngineStreamOutput;
class SafeConfig;
class CollectionWriter;

enum OutputMode {
	OutputModeCDN = 0,
	OutputModeRTC = 1,
	OutputModeRecord = 2,
};

// The libobs output channels the engine fills.
enum OutputChannel {
	ChannelScene = 0,
	ChannelDesktopAudio = 1,
	ChannelMicrophone = 2,
	ChannelSpeechText = 3,
};

// Why the stream output last stopped on its own, where it said more than its stop code (an
// RTC output's stop reason, beside OBS_OUTPUT_CONNECT_FAILED).
enum class StreamStopReason {
	None,
	RemovedFromRoom, // the RTC room put the output out
	PublishRefused,  // the RTC room refused what the host publishes
};

// One playback device of the RTC output: its name, then its id, as the output hands it over.
using AudioDevsInfo = PlaybackDeviceRecord;

// Receives the RTC output's events ("callback", "param", "uid") on the output's thread.
typedef void (*OutputCallback)(void *context, calldata_t *data);
// Receives a speech-recognition result ("result") on the speech filter's thread.
typedef void (*SpeechCallback)(void *param, calldata_t *data);
// Receives the stored scene order (array of {"name"}) while the scenes load.
typedef void (*SceneOrderCallback)(obs_data_array_t *order, void *param);

// The engine over libobs: owns the profile, the scenes it made or loaded, the audio
// channels, the output of the current output mode and the callbacks into the program.
// One object per process, created on first use, because sign-in sets the output mode
// before the engine starts. Every operation is for the GUI thread; the engine reports
// through IEngineEventHandler on the threads each event names.
class LiveCoreEngine
{
public:
	static LiveCoreEngine *GetEngine();

	// Starts the engine on the running libobs (the program starts libobs on X11 EGL):
	// opens the profile "korvolive-studio/profiles/<profileName>" with its defaults, resets
	// video and audio from it, loads our libobs modules, fills the audio channels and loads
	// the scene collection (or makes the default scene), and from then on reports to the
	// handler. False with one log line when any of it fails; the engine then stays closed.
	bool InitEngine(IEngineEventHandler *handler, const EngineInitParams &params);
	// Stops the output, disconnects every signal and releases what the engine holds; when
	// it returns no call reaches the handler or the callbacks. Safe without a start and
	// safe twice.
	void CloseEngine();
	bool IsStarted() const { return started; }

	// Opens (or creates) the profile "korvolive-studio/profiles/<fileName>" below the
	// configuration root, closing any profile open before. A profile that cannot be read
	// is kept beside it as "<fileName>.bad" (numbered when taken) and a fresh one is
	// opened; one read in part keeps its readable lines and a copy of it beside.
	bool OpenProfile(const std::string &fileName);
	// The engine profile; null while none is open.
	config_t *Config() const { return profile; }
	// Saves the profile through the checked writer: false (logged, the host told) when
	// it could not be written; the file saved before is kept then.
	bool SaveProfile();

	int GetOutputMode() const { return outputMode.load(); }
	// Modes other than CDN, RTC and Record are refused with a log line.
	void ResetOutputMode(int mode);
	// Rebuilds the output of the current mode and installs the callback (null removes
	// it). False when the mode's output type is not available: no output then exists.
	// A running output is stopped first, and its end reported as usual.
	// CDN and Record: our media output; RTC: the output named by "RtcOutput"/"RTCSupply",
	// created with the credentials of "RtcOutput", with "InteractEngineCallback" added.
	bool ResetOutput(OutputCallback callback, void *context);
	// Starts the output of the mode (made first when ResetOutput has not made it): CDN
	// streams to "SimpleOutput"/"CDNStreamPath" (and, with "BasicWindow"/
	// "RecordWhenStreaming", records beside it), Record writes "<FilePath>/<date time>.
	// <RecFormat>", RTC joins the room. True when the output took the start; the outcome
	// comes as OnStreamingStart, or OnStreamingStop with the libobs stop code. A start the
	// output refuses is reported as OnStreamingStop(OBS_OUTPUT_ERROR) and answers false.
	bool StartStreamOutput();
	// Stops the stream (and the recording beside it), also while it still connects;
	// OnStreamStoping and OnStreamingStop(0) follow.
	void StopStreamOutput();
	// The stream output runs: from a start it took until it reports its stop (connecting
	// and reconnecting count).
	bool StreamingActive() const;
	// Why the stream output's last stop came, as far as the output said: None before a
	// stop, from a start on, and for a stop that said nothing more than its code.
	StreamStopReason LastStopReason() const;
	// The file the last Record-mode start wrote to; empty before one.
	std::string GetRecordFilePath() const;
	// The profile's "VBitrate", "Preset" and "VRateControl" of "SimpleOutput" take effect:
	// the bitrate at once on a running stream and recording, all three at the next start.
	void UpdateOutput();
	// Rebuilds the canvas from the profile (size of the mode's section, frame rate, the
	// orientation). Returns the libobs code, 0 on success. While an output runs it returns
	// OBS_VIDEO_CURRENTLY_ACTIVE and changes nothing.
	int ResetVideo();

	// Scenes, sources and filters.
	// A new scene, reported with OnAddSource, that becomes the current scene.
	OBSScene AddScene(const char *name);
	// Puts the scene (or nothing) on channel 0 and reports OnSetCurrentScene in every case.
	// A source that is not a scene is refused. The flag is kept for the callers.
	void SetCurrentScene(obs_source_t *scene, bool force);
	// A new source in the scene, shown or hidden, reported with OnAddSceneItem. Returns a
	// new reference; null (with a log line) when no module provides the id. When the scene
	// already holds a source of that name, returns it and adds nothing.
	obs_source_t *AddSource(obs_scene_t *scene, const char *id, const char *name,
				obs_data_t *settings, bool visible);
	// A new filter on the source, named after its type's display name; disabled when the
	// flag is set. Returns a new reference, or null when no module provides the id.
	obs_source_t *AddSourceFilter(obs_source_t *parent, const char *id, obs_data_t *settings,
				      bool disabled);
	void RemoveSourceFilter(obs_source_t *parent, obs_source_t *filter);
	// Removes every face-beauty filter of every source.
	void RemoveFacebeautyFilter();
	// Reports each scene (OnAddSource), hands the stored scene order to the callback, then
	// reports the current scene (OnSetCurrentScene).
	void LoadSceneSources(SceneOrderCallback callback, void *param);
	// True while LoadSceneSources reports scenes that are as the collection file stores
	// them (read whole at the start): a receiver on the calling thread need not save them.
	bool AnnouncingStoredScenes() const { return announcingStored; }
	// Stores the scene collection: the scenes with their items, the sources except those of
	// the skipped ids, the audio channels, the order and the current scene. The previous
	// file stays whole until the new one has been written; false when it could not be
	// (the host is told once while that lasts; with lastSave, the save that ends a
	// session, in any case). Returns once the file is written, after the saves asked for
	// before it.
	bool SaveAllSources(obs_scene_t *current, obs_data_array_t *order,
			    const std::vector<std::string> &skipIds, bool lastSave = false);
	// The same without waiting for the disk: the collection is taken now, on the calling
	// thread, and written on the engine's saving thread after the saves asked for before
	// it; of the saves that wait there only the newest is written. A failure is logged and
	// told to the host once while it lasts.
	void SaveAllSourcesInBackground(obs_scene_t *current, obs_data_array_t *order,
					const std::vector<std::string> &skipIds);
	// The scene holds a source of that id.
	bool IsExistSources(obs_scene_t *scene, const char *id);
	// The source type's list property offers at least one entry.
	bool IsExistDevices(const char *sourceId, const char *listProperty);
	// Gives a camera without a device the first one it lists; false when it has none.
	bool InitCameraDevices(obs_source_t *camera);

	// Audio channels: the desktop audio (1) and the microphone (2).
	// Creates a channel source that is missing (InitEngine has made both).
	void LoadAudioSources();
	// Applies the microphone's settings again, so it picks up its device anew.
	void UpdateInputAudioSource();
	// The microphone's noise suppression and gain filters, added outside RTC mode.
	void LoadAudioFilter();
	void RemoveAudioFilter();
	// Whether the desktop audio reaches the output's mix.
	void EnableDesktopRecord(bool enable);
	bool IsDesktopRecord() const;

	// Speech captions. Speech is recognised on this computer (US English): the credentials
	// of the service's transcriber are taken and not used. Add installs the callback and,
	// on a started engine, puts the speech filter on the microphone (its model loads on
	// the filter's own thread) and makes the caption text source. While active, the filter
	// hears the microphone, each partial and final hypothesis reaches the callback
	// ("result") on the filter's thread, and the caption shows on output channel 3 at the
	// bottom of the canvas, emptied at each switch on; inactive, the filter hears nothing
	// and the caption leaves the canvas with its text as it was. Remove takes both away: the
	// recogniser's thread has ended and its decoder is freed when it returns.
	void AddNlsSpeechFilter(const std::string &appKey, const std::string &accessKeyId,
				const std::string &accessKeySecret, SpeechCallback callback,
				void *param);
	void ActiveNlsSpeechFilter(bool active);
	void RemoveNlsSpeechFilter();

	// Local mutes: the microphone and desktop audio sources, and the RTC output's streams
	// and playback device (nothing without an RTC output).
	void MuteInputAudioSource(bool mute);
	void MuteOutputAudioSource(bool mute);
	void MuteLocalAudioStream(bool mute);
	void MuteLocalVideoStream(bool mute);
	void MutePlaybackDevice(bool mute);
	void MuteLocalVideoSource(const std::string &name, bool mute);

	// True while any output runs (the stream, or the recording beside it).
	bool IsActive() const;

	// RTC output procedures; each does nothing (and answers 0 or false) without an RTC
	// output. Role 1 broadcaster, 2 audience. Slot 0 of the layout is the large picture.
	void SetRTCClientRole(int role);
	void UpdateMixStreamLayout(const std::vector<std::string> &rtcUids);
	// Window 0 stops showing the user anywhere.
	void SetRemoteUserView(int64_t window, const std::string &rtcUid);
	// 0 the high stream, 1 the low one.
	void SetRemoteStreamType(int type, const std::string &rtcUid);
	void SetMixLayoutMode(int mode);
	void ResetVideoEncoder(int width, int height, int fps, int kbps);
	int PlaybackVolume();
	void SetPlaybackVolume(int volume);
	bool PlaybackDeviceMute();
	void EnumPlaybackDevices(std::vector<AudioDevsInfo> *devices);
	void SetPlaybackDevice(const std::string &deviceId);

private:
	LiveCoreEngine();
	~LiveCoreEngine();
	LiveCoreEngine(const LiveCoreEngine &) = delete;
	LiveCoreEngine &operator=(const LiveCoreEngine &) = delete;

	void Record(const std::string &call);
	bool StartOnLibobs(const EngineInitParams &params);
	void Shutdown();
	void ReleaseChannels();
	void FollowCanvasSize(uint32_t oldWidth, uint32_t oldHeight);
	void CreateAudioChannels(obs_data_t *desktopAudio, obs_data_t *microphone);
	void LoadCollection();
	bool CreateOutput(const char *outputId);
	// Reports a start that could not be made, as the output would report its stop.
	void ReportFailedStart(const char *reason);
	static void ForwardOutputEvent(void *engine, calldata_t *data);
	// False when no callback is installed.
	bool DeliverOutputEvent(calldata_t *data);
	bool DeliverSpeechResult(calldata_t *data);
	static void ForwardSpeechResult(void *engine, calldata_t *data);
	// Enables the speech filter and shows the caption, or the opposite.
	void ShowSpeech(bool active);
	// Takes the speech filter off the microphone and the caption off channel 3.
	void ReleaseSpeech();
	void CallOutputProcedure(const char *name, const char *argument, bool value);
	// Calls the RTC output's procedure; false without an RTC output.
	bool CallRtcProcedure(const char *name, calldata_t *data);

	friend class EngineProbe;

	// The open profile's file; profile is its configuration, null while none is open.
	std::unique_ptr<SafeConfig> profileFile;
	config_t *profile = nullptr;
	std::atomic<int> outputMode{OutputModeCDN};
	bool started = false;
	// Off only through EngineProbe::LoadModules.
	bool loadModules = true;
	EngineInitParams startParams;
	// The collection file, and the scene order it held at the start.
	std::string collectionPath;
	// Writes the collection off the calling thread; made with the first save.
	std::unique_ptr<CollectionWriter> collectionWriter;
	OBSDataArray loadedOrder;
	// The scenes came from a collection file read whole; set while they are reported.
	bool storedScenesWhole = false;
	bool announcingStored = false;

	std::unique_ptr<EngineHandlerGate> gate;
	std::unique_ptr<EngineEventRelay> relay;
	// The output of the mode, the recording beside a stream, their statistics.
	std::unique_ptr<EngineStreamOutput> streams;

	// Held while a callback into the program runs, so clearing a callback waits for it.
	std::mutex callbackMutex;
	OutputCallback outputCallback = nullptr;
	void *outputContext = nullptr;
	SpeechCallback speechCallback = nullptr;
	void *speechParam = nullptr;
	bool speechActive = false;
	// The speech filter on the microphone and the caption text source, while added.
	OBSSource speechFilter;
	OBSSource captionSource;
	// -1 follows the output; 0 or 1 set by EngineProbe::ForceActive.
	std::atomic<int> forcedActive{-1};
};
