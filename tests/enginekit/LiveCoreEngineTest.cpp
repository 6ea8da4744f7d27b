/*
 * Tests the engine's life cycle without a running room: output mode, profile file, output callback
 * and speech filter. EngineProbe stands in for the outside, raising output events and speech
 * results and recording calls, and its return value tells whether an event was delivered. All
 * tests share the one engine object, so each must leave it closed and in CDN mode, which TearDown
 * sees to.
 */
#include "enginekit/LiveCoreEngine.h"
#include "enginekit/testing/EngineProbe.h"
#include "LogCapture.h"
#include "ScopedXdgRoots.h"

#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{

class LiveCoreEngineTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		EngineProbe::StartRecording();
		// Drops what earlier tests recorded, so that WasCalled speaks for the current test.
		EngineProbe::ClearCalls();
	}
	void TearDown() override
	{
		engine->CloseEngine();
		// The mode belongs to the shared engine, so it is put back for the next test.
		engine->ResetOutputMode(OutputModeCDN);
	}

	ScopedXdgRoots roots;
	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
};

// Counts deliveries and keeps the last code. The members the callback writes are atomic because it
// may run on another thread than the test.
struct CallbackCounter {
	std::atomic<int> calls{0};
	std::atomic<int> lastCode{-1};
	std::chrono::milliseconds hold{0};

	static void Callback(void *context, calldata_t *data)
	{
		auto *self = static_cast<CallbackCounter *>(context);
		// The wait comes before the count, so a callback still under way shows as not yet counted.
		std::this_thread::sleep_for(self->hold);
		self->lastCode = static_cast<int>(calldata_int(data, "callback"));
		// Raised last: once the count has gone up, lastCode already holds that call's code.
		self->calls++;
	}
};

} // namespace

TEST_F(LiveCoreEngineTest, OneEngineWhoseModeReadsBackBeforeAnyStart)
{
	EXPECT_EQ(LiveCoreEngine::GetEngine(), engine);
	EXPECT_EQ(engine->Config(), nullptr);
	// CDN comes last, so the refused modes below have a known value to leave untouched.
	for (int mode : {OutputModeRTC, OutputModeRecord, OutputModeCDN}) {
		engine->ResetOutputMode(mode);
		EXPECT_EQ(engine->GetOutputMode(), mode);
	}
	LogCapture log;
	engine->ResetOutputMode(3);
	engine->ResetOutputMode(-1);
	EXPECT_EQ(engine->GetOutputMode(), OutputModeCDN);
	EXPECT_TRUE(log.Contains("[engine]: output mode 3 refused"));
}

TEST_F(LiveCoreEngineTest, ProfileKeepsUserValuesOverDefaults)
{
	ASSERT_TRUE(engine->OpenProfile("ZovodaRidud.ini"));
	config_t *profile = engine->Config();
	ASSERT_NE(profile, nullptr);
	config_set_string(profile, "RtcOutput", "AppId", "stored");
	ASSERT_TRUE(engine->SaveProfile());
	engine->CloseEngine();
	EXPECT_EQ(engine->Config(), nullptr);

	QString path = roots.configFile("profiles/ZovodaRidud.ini");
	ASSERT_TRUE(QFile::exists(path));
	ASSERT_TRUE(engine->OpenProfile("ZovodaRidud.ini"));
	// Fetched again, since closing the engine ended the earlier configuration and its pointer must
	// not be used any more.
	profile = engine->Config();
	// The default is set after the stored value was loaded, and the stored value still wins;
	// ChannelKey has no stored value, so its default shows.
	config_set_default_string(profile, "RtcOutput", "AppId", "default");
	config_set_default_string(profile, "RtcOutput", "ChannelKey", "key-default");
	EXPECT_STREQ(config_get_string(profile, "RtcOutput", "AppId"), "stored");
	EXPECT_STREQ(config_get_string(profile, "RtcOutput", "ChannelKey"), "key-default");

	// Defaults serve the current run only: they never reach the file.
	ASSERT_TRUE(engine->SaveProfile());
	QFile file(path);
	ASSERT_TRUE(file.open(QIODevice::ReadOnly));
	EXPECT_FALSE(file.readAll().contains("key-default"));
}

TEST_F(LiveCoreEngineTest, ResetOutputWithoutTheOutputFailsAndSaysSo)
{
	CallbackCounter counter;
	struct Case {
		int mode;
		const char *supply;
	} cases[] = {{OutputModeRTC, "quill_link"},
		     {OutputModeRTC, ""},
		     {OutputModeCDN, ""},
		     {OutputModeRecord, ""}};
	ASSERT_TRUE(engine->OpenProfile("RudorEruza.ini"));
	for (const Case &c : cases) {
		// A new capture for each case, so that a message from an earlier case cannot satisfy the
		// check.
		LogCapture log;
		engine->ResetOutputMode(c.mode);
		config_set_default_string(engine->Config(), "RtcOutput", "RTCSupply", c.supply);
		EXPECT_FALSE(engine->ResetOutput(CallbackCounter::Callback, &counter));
		EXPECT_TRUE(log.Contains("[engine]:")) << c.mode;
		// A failed reset does not fall back to another mode.
		EXPECT_EQ(engine->GetOutputMode(), c.mode);
	}
	EXPECT_TRUE(EngineProbe::WasCalled("ResetOutput"));
}

TEST_F(LiveCoreEngineTest, CallbackFollowsResetOutputAndStopsAtClose)
{
	CallbackCounter counter;
	calldata_t data;
	calldata_init(&data);
	calldata_set_int(&data, "callback", 4);

	EXPECT_FALSE(EngineProbe::RaiseOutputEvent(&data));
	engine->ResetOutputMode(OutputModeRTC);
	// The result is not checked here: the test is about whether the callback is connected.
	engine->ResetOutput(CallbackCounter::Callback, &counter);
	EXPECT_TRUE(EngineProbe::RaiseOutputEvent(&data));
	EXPECT_EQ(counter.calls, 1);
	EXPECT_EQ(counter.lastCode, 4);

	// Another mode applied: null callback.
	engine->ResetOutputMode(OutputModeCDN);
	engine->ResetOutput(nullptr, nullptr);
	EXPECT_FALSE(EngineProbe::RaiseOutputEvent(&data));

	engine->ResetOutputMode(OutputModeRTC);
	engine->ResetOutput(CallbackCounter::Callback, &counter);
	engine->CloseEngine();
	EXPECT_FALSE(EngineProbe::RaiseOutputEvent(&data));
	// Still the one delivery from the start: neither the null callback nor the closed engine let
	// another through.
	EXPECT_EQ(counter.calls, 1);
	calldata_free(&data);
}

// The callback holds for 200 ms and the main thread waits about 50 before closing, so CloseEngine
// arrives with some 150 ms of the callback left.
TEST_F(LiveCoreEngineTest, CloseWaitsForARunningCallback)
{
	CallbackCounter counter;
	counter.hold = std::chrono::milliseconds(200);
	engine->ResetOutputMode(OutputModeRTC);
	engine->ResetOutput(CallbackCounter::Callback, &counter);

	std::atomic<bool> entered{false};
	std::thread outputThread([&] {
		calldata_t data;
		calldata_init(&data);
		calldata_set_int(&data, "callback", 6);
		// Set just before the event is raised, so the sleep in the main thread covers the short
		// way into the callback.
		entered = true;
		EngineProbe::RaiseOutputEvent(&data);
		calldata_free(&data);
	});
	while (!entered)
		std::this_thread::yield();
	std::this_thread::sleep_for(std::chrono::milliseconds(50));
	engine->CloseEngine();
	// The callback that was running has finished before CloseEngine returned.
	EXPECT_EQ(counter.calls, 1);
	// Joined only after the count was checked; joining earlier would itself wait for the callback
	// and prove nothing about CloseEngine.
	outputThread.join();
}

TEST_F(LiveCoreEngineTest, CloseIsSafeWithoutStartAndTwice)
{
	engine->CloseEngine();
	engine->CloseEngine();
	EXPECT_EQ(engine->Config(), nullptr);
	EXPECT_FALSE(EngineProbe::EmitSpeechResult("hello"));
}

TEST_F(LiveCoreEngineTest, SpeechResultsOnlyWhileTheFilterIsActive)
{
	struct Speech {
		std::string last;
		static void Callback(void *param, calldata_t *data)
		{
			static_cast<Speech *>(param)->last = calldata_string(data, "result");
		}
	} speech;
	engine->AddNlsSpeechFilter("k", "id", "secret", Speech::Callback, &speech);
	// Adding the filter is not enough: results are delivered only after it has been made active.
	EXPECT_FALSE(EngineProbe::EmitSpeechResult("early"));
	engine->ActiveNlsSpeechFilter(true);
	EXPECT_TRUE(EngineProbe::EmitSpeechResult("answer A"));
	EXPECT_EQ(speech.last, "answer A");
	engine->RemoveNlsSpeechFilter();
	EXPECT_FALSE(EngineProbe::EmitSpeechResult("late"));
	// The late result must leave the last text as it was.
	EXPECT_EQ(speech.last, "answer A");
}
