#pragma once

#include "enginekit/EngineInitParams.h"
#include "enginekit/IEngineEventHandler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdarg>
#include <initializer_list>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ObsTestRuntime;
typedef struct _XDisplay Display;

// libobs for the whole test program, started as the program starts it (X11 EGL, no video
// yet: the engine resets it). Closes the engine and ends libobs at the end.
class EngineTestEnvironment : public ::testing::Environment
{
public:
	// With audio true, the engine's two audio source ids are registered by the program
	// itself, each listing the one device "Test Audio". libobs runs on the X connection
	// that display gives at set-up (Qt's, for tests that show libobs displays in widgets),
	// or on one of its own.
	explicit EngineTestEnvironment(bool audio, std::function<Display *()> display = {});
	~EngineTestEnvironment() override;
	void SetUp() override;
	void TearDown() override;

private:
	bool audio;
	std::function<Display *()> display;
	std::unique_ptr<ObsTestRuntime> runtime;
};

// Start strings of a room: the profile file and the room's collection name.
EngineInitParams TestStartParams(const std::string &profile, const std::string &room);

// An array of {"name"}, as the engine stores the scene order.
OBSDataArrayAutoRelease SceneOrderOf(std::initializer_list<const char *> names);

// A libobs log handler for the benchmarks: libobs's and the program's own lines would bury
// the results, so only warnings and errors show, on stderr.
void BenchLogHandler(int level, const char *format, va_list args, void *);

// How many scene drawing filters of our source module the scene carries.
int SceneDrawFilterCount(obs_scene_t *scene);

// The value "device_id" of the test audio device.
extern const char testAudioDevice[];

// A handler that records each call with the thread it came on, and passes it on to
// another handler when given one. Any thread.
class RecordingHandler : public IEngineEventHandler
{
public:
	struct Call {
		std::string event;
		std::thread::id thread;
		// The arguments that are numbers, comma-separated ("-5"; "812.4,0.0,0,1").
		std::string args;
	};

	explicit RecordingHandler(IEngineEventHandler *next = nullptr) : next(next) {}

	std::vector<Call> Calls() const;
	size_t Count(const std::string &event) const;
	size_t Total() const;
	// The arguments of each call of the event, oldest first.
	std::vector<std::string> Args(const std::string &event) const;
	// The event names in call order.
	std::vector<std::string> Events() const;
	// Waits until the event has been called with these arguments.
	bool WaitFor(const std::string &event, const std::string &args,
		     std::chrono::milliseconds timeout = std::chrono::seconds(5));
	// The thread of the first call of the event; a default id when there was none.
	std::thread::id ThreadOf(const std::string &event) const;
	bool WaitFor(const std::string &event,
		     std::chrono::milliseconds timeout = std::chrono::seconds(5));
	void Clear();

	void OnJoinRTC() override;
	void OnLeaveRTC() override;
	void OnAddSource(OBSSource source) override;
	void OnRemoveSource(OBSSource source) override;
	void OnActivateAudioSource(OBSSource source) override;
	void OnDeactivateAudioSource(OBSSource source) override;
	void OnAddSceneItem(OBSSceneItem item) override;
	void OnRemoveSceneItem(OBSSceneItem item) override;
	void OnSelectSceneItem(OBSScene scene, OBSSceneItem item, bool select) override;
	void OnReorderSceneItem(obs_scene_item *item, uint64_t order) override;
	void OnLockSceneItem(OBSScene scene, OBSSceneItem item, bool locked) override;
	void OnSetCurrentScene(OBSSource scene) override;
	void OnStreamingStart() override;
	void OnStreamingStop(int code) override;
	void OnStreamStoping() override;
	void OnCDNStreamStats(double bandWidth, double dropedFrames, bool IsHighResouce,
			      int Congestion) override;
	void OnRtmpConnectStatus(int status) override;

	// Runs inside OnSetCurrentScene, after the call was recorded.
	std::function<void()> onSetCurrentScene;
	// Runs inside OnAddSceneItem, after the call was recorded.
	std::function<void(obs_sceneitem_t *)> onAddSceneItem;

private:
	void Note(const char *event, const std::string &args = std::string());

	IEngineEventHandler *next;
	mutable std::mutex mutex;
	std::condition_variable changed;
	std::vector<Call> calls;
};
