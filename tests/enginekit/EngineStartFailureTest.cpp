/*
 * Checks how the engine behaves when something it needs is absent at its start. A test sets the
 * environment where needed, starts libobs without media or modules, and then calls InitEngine, so
 * that the engine itself meets the lack. The log capture opens after libobs has been started, so
 * the lines counted come from the engine's own attempt. Both refused starts end in the same set of
 * checks on a closed engine.
 */
#include "enginekit/EngineSourceIds.h"
#include "enginekit/LiveCoreEngine.h"
#include "enginekit/testing/EngineProbe.h"
#include "EngineTestSupport.h"
#include "LogCapture.h"
#include "ObsTestRuntime.h"
#include "ScopedXdgRoots.h"

#include <gtest/gtest.h>

#include <obs.h>

#include <cstdlib>
#include <string>

// Each test starts libobs (or fails to) on its own, as the program would on a machine
// without a display, without a usable OpenGL or without our audio module. They run in
// this order: the failed graphics start comes before the good one.

namespace
{

// Sets an environment variable for the life of the object.
class ScopedEnv
{
public:
	// A null value unsets the variable instead of setting it.
	ScopedEnv(const char *name, const char *value) : name(name)
	{
		const char *old = std::getenv(name);
		// The flag tells an unset variable from an empty one, and the text is copied because a
		// later setenv may overwrite what getenv points to.
		had = old != nullptr;
		if (had)
			previous = old;
		if (value)
			setenv(name, value, 1);
		else
			unsetenv(name);
	}
	~ScopedEnv()
	{
		if (had)
			setenv(name, previous.c_str(), 1);
		else
			unsetenv(name);
	}

private:
	const char *name;
	bool had = false;
	std::string previous;
};

ObsTestRuntime::Options ProgramStart()
{
	ObsTestRuntime::Options options;
	// Video, audio and modules are left to InitEngine, whose handling of them is under test.
	options.resetMedia = false;
	options.loadModules = false;
	return options;
}

size_t EngineLines(const LogCapture &log)
{
	size_t count = 0;
	for (const std::string &line : log.Lines())
		count += line.find("[engine]:") != std::string::npos ? 1 : 0;
	return count;
}

class EngineStartFailureTest : public ::testing::Test
{
protected:
	// A refused start must leave no profile behind, RaiseEvent must report false, and CloseEngine
	// must bear being called twice.
	void ExpectClosedAndSafe()
	{
		EXPECT_FALSE(engine->IsStarted());
		EXPECT_EQ(engine->Config(), nullptr);
		EXPECT_FALSE(
		    EngineProbe::RaiseEvent([](IEngineEventHandler &h) { h.OnStreamingStart(); }));
		engine->CloseEngine();
		engine->CloseEngine();
		EXPECT_EQ(engine->AddScene("After").Get(), nullptr);
	}

	ScopedXdgRoots roots;
	RecordingHandler handler;
	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
};

TEST_F(EngineStartFailureTest, NoXDisplay)
{
	ScopedEnv noDisplay("DISPLAY", nullptr);
	ObsTestRuntime runtime(ProgramStart());
	ASSERT_FALSE(runtime.Started());
	LogCapture log;
	EXPECT_FALSE(engine->InitEngine(&handler, TestStartParams("ZovodaRidud.ini", "")));
	EXPECT_TRUE(log.Contains("[engine]: cannot start: libobs is not running (it needs an X "
				 "display)"));
	EXPECT_EQ(EngineLines(log), 1u);
	ExpectClosedAndSafe();
}

TEST_F(EngineStartFailureTest, NoUsableOpenGl)
{
	ScopedEnv noDrivers("LIBGL_DRIVERS_PATH", "/nonexistent");
	ObsTestRuntime runtime(ProgramStart());
	ASSERT_TRUE(runtime.Started()) << runtime.Error();
	LogCapture log;
	EXPECT_FALSE(engine->InitEngine(&handler, TestStartParams("ZovodaRidud.ini", "")));
	EXPECT_TRUE(log.Contains("[engine]: cannot start: no usable OpenGL (video reset failed"));
	EXPECT_EQ(EngineLines(log), 1u);
	ExpectClosedAndSafe();
	EXPECT_EQ(handler.Total(), 0u);
}

TEST_F(EngineStartFailureTest, NoAudioModuleLeavesTheAudioChannelsEmpty)
{
	ObsTestRuntime runtime(ProgramStart());
	ASSERT_TRUE(runtime.Started()) << runtime.Error();
	LogCapture log;
	EngineProbe::LoadModules(false);
	bool started = engine->InitEngine(&handler, TestStartParams("ZovodaRidud.ini", ""));
	// Put back before the assertion, which would leave the test with the switch still off for
	// later ones.
	EngineProbe::LoadModules(true);
	ASSERT_TRUE(started);
	for (const char *id : {EngineSourceIds::DesktopAudio, EngineSourceIds::Microphone})
		EXPECT_TRUE(log.Contains(std::string("no module provides '") + id));
	for (uint32_t channel : {ChannelDesktopAudio, ChannelMicrophone}) {
		OBSSourceAutoRelease source = obs_get_output_source(channel);
		EXPECT_EQ(source.Get(), nullptr);
	}
	OBSSourceAutoRelease scene = obs_get_output_source(ChannelScene);
	EXPECT_STREQ(obs_source_get_name(scene), "Scene 1");

	// Both audio channels are empty here, so these calls have no source to work on and must still
	// return.
	engine->LoadAudioSources();
	engine->LoadAudioFilter();
	engine->MuteInputAudioSource(true);
	engine->UpdateInputAudioSource();
	EXPECT_FALSE(engine->IsDesktopRecord());
	// The fixture has no TearDown, so the engine is closed here, while runtime still keeps libobs
	// up.
	engine->CloseEngine();
}

} // namespace
