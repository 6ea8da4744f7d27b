/*
 * Drives the engine through its own calls and through plain libobs calls, and checks which events
 * come out, on which thread, and that they stop once the engine closes. An event goes first to the
 * recording handler, which notes the raising thread, and from there to the hub, whose queued
 * deliveries reach the recorder on the test's thread. A test therefore waits on the handler for
 * events from other threads, and drains the event queue before it reads the recorder.
 */
#include <QCoreApplication>
#include <QThread>

#include "EngineEventObserve.h"
#include "EventLoopWait.h"
#include "EventRecorder.h"
#include "enginekit/EngineSourceIds.h"
#include "enginekit/ItemGeometry.h"
#include "enginekit/LiveCoreEngine.h"
#include "enginekit/testing/EngineProbe.h"
#include "EngineTestSupport.h"
#include "ScopedXdgRoots.h"

#include <gtest/gtest.h>

#include <obs.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{

// The variable exists so that the registration runs during static initialisation, before the tests
// start. Googletest owns and deletes the environment.
const auto *const environment =
    ::testing::AddGlobalTestEnvironment(new EngineTestEnvironment(true));

using namespace std::chrono_literals;

// Where A.6 of the engine's contract says each call comes from: the thread that made the
// engine or libobs call (the GUI thread in the program), or one of libobs's or an output's
// own threads.
enum class From { Caller, OwnThread };

// Delivers what is already posted to objects of the calling thread; the extra passes leave room
// for deliveries that post again. It does not wait, so an event that another thread has yet to
// post is missed.
void Drain()
{
	for (int pass = 0; pass < 3; ++pass)
		QCoreApplication::sendPostedEvents();
}

class EngineEventsTest : public ::testing::Test
{
protected:
	// Subscribing before the start lets the recorder see the events of the start as well.
	void SetUp() override { recorder.SubscribeAll(EngineEventObserve::Instance()); }
	void TearDown() override
	{
		// Closing comes before draining: a closed engine raises nothing more, so the drain leaves
		// no delivery behind for the next test.
		engine->CloseEngine();
		// Some tests switch to RTC mode, and the engine outlives the fixture.
		engine->ResetOutputMode(OutputModeCDN);
		Drain();
	}

	bool Start()
	{
		return engine->InitEngine(&handler, TestStartParams("ZovodaRidud.ini", "events"));
	}

	OBSScene CurrentScene() const
	{
		// This reference is dropped on return; the OBSScene handed back holds its own.
		OBSSourceAutoRelease source = obs_get_output_source(ChannelScene);
		return obs_scene_from_source(source);
	}

	// Declared first, so destroyed last, after the recorder and the handler.
	ScopedXdgRoots roots;
	EventRecorder recorder;
	// Records the raising thread, then hands each call to the hub as the engine would.
	RecordingHandler handler{EngineEventObserve::Instance()};
	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
	const std::thread::id caller = std::this_thread::get_id();
};

// An audio source on a spare channel: libobs activates it on its graphics thread.
void ShowAudioOnSpareChannel(bool show)
{
	// Static, so that the source made by the showing call is still held when the hiding call comes
	// to release it.
	static OBSSourceAutoRelease audio;
	if (show && !audio)
		audio =
		    obs_source_create(EngineSourceIds::Microphone, "Spare Mic", nullptr, nullptr);
	obs_set_output_source(5, show ? audio.Get() : nullptr);
	if (!show)
		audio = nullptr;
}

TEST_F(EngineEventsTest, EveryCallReachesTheHubFromTheThreadItBelongsTo)
{
	ASSERT_TRUE(Start());
	ASSERT_TRUE(handler.WaitFor("OnActivateAudioSource"));
	engine->LoadSceneSources(nullptr, nullptr);

	OBSScene second = engine->AddScene("Second");
	OBSDataAutoRelease settings = obs_data_create();
	OBSSourceAutoRelease solid =
	    engine->AddSource(second, "korvo_test_solid", "Solid", settings, true);
	OBSSourceAutoRelease under =
	    engine->AddSource(second, "korvo_test_solid", "Under", settings, true);
	// The scene lends this pointer without adding a reference, so it must not be used after the
	// removal below.
	obs_sceneitem_t *item = obs_scene_find_source(second, "Solid");
	obs_sceneitem_select(item, true);
	obs_sceneitem_set_locked(item, true);
	MoveItemOrder(item, OBS_ORDER_MOVE_BOTTOM);
	obs_sceneitem_remove(item);
	obs_source_remove(obs_scene_get_source(second));

	// The start has already recorded activations, so only a count above this one shows that the
	// spare channel's source was activated.
	size_t activations = handler.Count("OnActivateAudioSource");
	ShowAudioOnSpareChannel(true);
	auto until = std::chrono::steady_clock::now() + 5s;
	while (handler.Count("OnActivateAudioSource") == activations &&
	       std::chrono::steady_clock::now() < until)
		std::this_thread::sleep_for(5ms);
	ShowAudioOnSpareChannel(false);
	ASSERT_TRUE(handler.WaitFor("OnDeactivateAudioSource"));

	// The output of the mode, started and stopped as its own threads do it.
	engine->ResetOutputMode(OutputModeRTC);
	// Names the output to make, so it has to be set before ResetOutput builds it.
	config_set_string(engine->Config(), "RtcOutput", "RTCSupply", "korvo_test_output");
	ASSERT_TRUE(engine->ResetOutput(nullptr, nullptr));
	obs_output_t *output = EngineProbe::Output();
	ASSERT_TRUE(obs_output_start(output));
	ASSERT_TRUE(handler.WaitFor("OnStreamingStart"));
	// libobs runs signal callbacks on the signalling thread, so this thread plays the output's
	// own. After the join both callbacks have returned.
	std::thread push([output] {
		calldata_t data = {};
		signal_handler_signal(obs_output_get_signal_handler(output), "reconnect", &data);
		signal_handler_signal(obs_output_get_signal_handler(output), "reconnect_success",
				      &data);
		calldata_free(&data);
	});
	push.join();
	// The stop is asked for on the test's thread and ends on the output's, which is why the table
	// gives OnStreamStoping to Caller and OnStreamingStop to OwnThread.
	obs_output_stop(output);
	ASSERT_TRUE(handler.WaitFor("OnStreamingStop"));
	// The handler notes the call before it hands it on, so the hub's queued delivery may
	// still be on its way.
	ASSERT_TRUE(
	    ProcessEventsUntil([&] { return recorder.events().contains("OnStreamingStop"); }));

	const struct {
		const char *event;
		From from;
		// Whether the hub passes the event on to its subscribers; the lock and reorder events end
		// at the handler.
		bool hub;
	} rows[] = {
	    {"OnAddSource", From::Caller, true},
	    {"OnSetCurrentScene", From::Caller, true},
	    {"OnAddSceneItem", From::Caller, true},
	    {"OnSelectSceneItem", From::Caller, true},
	    {"OnLockSceneItem", From::Caller, false},
	    {"OnReorderSceneItem", From::Caller, false},
	    {"OnRemoveSceneItem", From::Caller, true},
	    {"OnRemoveSource", From::Caller, true},
	    {"OnActivateAudioSource", From::OwnThread, true},
	    {"OnDeactivateAudioSource", From::OwnThread, true},
	    {"OnStreamingStart", From::OwnThread, true},
	    {"OnRtmpConnectStatus", From::OwnThread, true},
	    {"OnStreamStoping", From::Caller, true},
	    {"OnStreamingStop", From::OwnThread, true},
	};
	Drain();
	QList<QByteArray> delivered = recorder.events();
	for (const auto &row : rows) {
		SCOPED_TRACE(row.event);
		// Without this, an event that never came would pass the thread check below with nothing to
		// compare.
		EXPECT_GT(handler.Count(row.event), 0u);
		for (const RecordingHandler::Call &call : handler.Calls()) {
			if (call.event == row.event) {
				// Checks both directions: for an OwnThread row the right side is false, so a call
				// on the test's thread fails.
				EXPECT_EQ(call.thread == caller, row.from == From::Caller);
			}
		}
		EXPECT_EQ(delivered.contains(row.event), row.hub);
	}
	// Holds for events raised on other threads too, because the hub's delivery is queued to the
	// receiver's thread.
	for (const EventRecorder::Call &call : recorder.calls())
		EXPECT_EQ(call.thread, QThread::currentThread()) << call.event.constData();
}

TEST_F(EngineEventsTest, CallsTheEngineMakesItselfComeOnTheCallersThread)
{
	ASSERT_TRUE(Start());
	engine->LoadSceneSources(nullptr, nullptr);
	OBSScene second = engine->AddScene("Second");
	engine->SetCurrentScene(nullptr, false);
	for (const char *event : {"OnAddSource", "OnSetCurrentScene"}) {
		SCOPED_TRACE(event);
		for (const RecordingHandler::Call &call : handler.Calls()) {
			if (call.event == event) {
				EXPECT_EQ(call.thread, caller);
			}
		}
	}
	// The loop above passes when no call was recorded; the exact counts rule that out.
	EXPECT_EQ(handler.Count("OnAddSource"), 2u);
	EXPECT_EQ(handler.Count("OnSetCurrentScene"), 3u);
	// The activation of the two channels at the start.
	EXPECT_TRUE(handler.WaitFor("OnActivateAudioSource"));
	EXPECT_NE(handler.ThreadOf("OnActivateAudioSource"), caller);
}

TEST_F(EngineEventsTest, AHiddenSourceIsReportedHidden)
{
	ASSERT_TRUE(Start());
	std::vector<bool> visibleWhenReported;
	// Runs while AddSource is still at work, so it catches the visibility at the moment of the
	// report. A source added visible and hidden afterwards would give true first.
	handler.onAddSceneItem = [&](obs_sceneitem_t *item) {
		visibleWhenReported.push_back(obs_sceneitem_visible(item));
	};
	OBSScene scene = CurrentScene();
	OBSSourceAutoRelease hidden =
	    engine->AddSource(scene, "korvo_test_solid", "Hidden", nullptr, false);
	OBSSourceAutoRelease shown =
	    engine->AddSource(scene, "korvo_test_solid", "Shown", nullptr, true);
	EXPECT_EQ(visibleWhenReported, (std::vector<bool>{false, true}));
	EXPECT_FALSE(obs_sceneitem_visible(obs_scene_find_source(scene, "Hidden")));
}

TEST_F(EngineEventsTest, NothingReachesTheHandlerAfterClose)
{
	ASSERT_TRUE(Start());
	// The test's own references keep the scene and the source alive past the close, so the loop
	// can go on changing objects the engine knew.
	OBSScene kept = engine->AddScene("Kept");
	OBSSourceAutoRelease solid =
	    engine->AddSource(kept, "korvo_test_solid", "S", nullptr, true);
	engine->ResetOutputMode(OutputModeRTC);
	config_set_string(engine->Config(), "RtcOutput", "RTCSupply", "korvo_test_output");
	ASSERT_TRUE(engine->ResetOutput(nullptr, nullptr));
	ASSERT_TRUE(obs_output_start(EngineProbe::Output()));
	ASSERT_TRUE(handler.WaitFor("OnStreamingStart"));

	engine->CloseEngine();
	// Deliveries queued before the close are flushed first, or they would count as events after
	// it.
	Drain();
	handler.Clear();
	recorder.clear();

	// Half a second of everything that reported before, and at least a few rounds of it
	// however slowly a loaded machine runs them.
	auto end = std::chrono::steady_clock::now() + 500ms;
	const auto limit = std::chrono::steady_clock::now() + 20s;
	int rounds = 0;
	// With rounds of 200 ms the half second is over after three, yet the loop goes on until six
	// are done; the 20 s limit ends it regardless.
	while ((std::chrono::steady_clock::now() < end || rounds <= 5) &&
	       std::chrono::steady_clock::now() < limit) {
		obs_sceneitem_t *item = obs_scene_add(kept, solid);
		obs_sceneitem_select(item, true);
		obs_sceneitem_set_locked(item, true);
		obs_sceneitem_set_order(item, OBS_ORDER_MOVE_BOTTOM);
		obs_sceneitem_remove(item);
		OBSSceneAutoRelease passing = obs_scene_create("Passing");
		obs_source_remove(obs_scene_get_source(passing));
		ShowAudioOnSpareChannel(true);
		std::this_thread::sleep_for(20ms);
		ShowAudioOnSpareChannel(false);
		EXPECT_FALSE(
		    EngineProbe::RaiseEvent([](IEngineEventHandler &h) { h.OnStreamingStart(); },
					    EngineProbe::RaiseThread::Own));
		++rounds;
	}
	Drain();
	EXPECT_GT(rounds, 5);
	EXPECT_EQ(handler.Total(), 0u);
	EXPECT_TRUE(recorder.calls().isEmpty());
}

TEST_F(EngineEventsTest, CloseWaitsForACallRunningOnAnotherThread)
{
	ASSERT_TRUE(Start());
	std::atomic<bool> entered{false};
	std::atomic<bool> finished{false};
	std::thread engineThread([&] {
		EngineProbe::RaiseEvent([&](IEngineEventHandler &) {
			entered = true;
			std::this_thread::sleep_for(200ms);
			finished = true;
		});
	});
	// Closing before the call has begun would prove nothing. The call begins only if a handler is
	// listening, hence the asserted start.
	while (!entered)
		std::this_thread::yield();
	engine->CloseEngine();
	// Checked before the join, which would itself wait for the call to finish.
	EXPECT_TRUE(finished);
	engineThread.join();
}

// Here the call in progress is on the closing thread itself, so a close that waited for it would
// never return.
TEST_F(EngineEventsTest, CloseFromInsideAHandlerCallReturns)
{
	ASSERT_TRUE(Start());
	handler.onSetCurrentScene = [this] { engine->CloseEngine(); };
	OBSScene scene = CurrentScene();
	engine->SetCurrentScene(obs_scene_get_source(scene), false);
	handler.onSetCurrentScene = nullptr;
	EXPECT_FALSE(engine->IsStarted());
	EXPECT_FALSE(EngineProbe::RaiseEvent([](IEngineEventHandler &h) { h.OnStreamingStart(); }));
}

TEST_F(EngineEventsTest, ProbeRaisesOnTheChosenThreadOnlyWhileAHandlerListens)
{
	auto raise = [](EngineProbe::RaiseThread thread) {
		return EngineProbe::RaiseEvent([](IEngineEventHandler &h) { h.OnStreamStoping(); },
					       thread);
	};
	// Nothing has been started yet, so there is no handler to take the call.
	EXPECT_FALSE(raise(EngineProbe::RaiseThread::Caller));
	ASSERT_TRUE(
	    EngineProbe::StartWithoutVideo(&handler, TestStartParams("RudorEruza.ini", "")));
	EXPECT_NE(engine->Config(), nullptr);
	EXPECT_FALSE(engine->IsStarted());
	EXPECT_TRUE(raise(EngineProbe::RaiseThread::Caller));
	EXPECT_EQ(handler.ThreadOf("OnStreamStoping"), caller);
	// Leaves only the second raise for ThreadOf to find.
	handler.Clear();
	EXPECT_TRUE(raise(EngineProbe::RaiseThread::Own));
	EXPECT_NE(handler.ThreadOf("OnStreamStoping"), caller);
	Drain();
	// Clearing the handler did not touch the recorder, so both accepted raises count; the refused
	// one before the start does not.
	EXPECT_EQ(recorder.events().count("OnStreamStoping"), 2);
	engine->CloseEngine();
	EXPECT_FALSE(raise(EngineProbe::RaiseThread::Own));
}

} // namespace
