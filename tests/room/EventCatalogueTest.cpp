/*
 * Checks that the events of the catalogue pass through EngineEventObserve to a receiver with their
 * arguments unchanged. CatalogueRows pairs an event name with a way to raise it and the texts
 * EventRecorder should note; the tests compare the names with the hub's own slots, then raise the
 * rows from two threads. A last test follows the references to a source while its delivery is
 * queued. Each test gets a new hub, and queued deliveries reach the recorder only when Drain runs
 * on the test's thread.
 */
#include <QCoreApplication>
#include <QMetaMethod>
#include <QThread>

#include <obs.hpp>
#include <obs-nix-platform.h>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "EngineEventCatalogue.h"
#include "EngineEventObserve.h"
#include "EventRecorder.h"

namespace
{

// Real libobs handles travel through the hub, so libobs runs for the whole program.
class LibobsEnvironment : public ::testing::Environment
{
public:
	void SetUp() override
	{
		// The platform has to be chosen before obs_startup, which reads it while starting.
		obs_set_nix_platform(OBS_NIX_PLATFORM_X11_EGL);
		// A fatal failure here makes googletest skip the tests instead of running them without
		// libobs.
		ASSERT_TRUE(obs_startup("en-US", nullptr, nullptr)) << "needs an X display";
	}
	void TearDown() override
	{
		// TearDown runs even if SetUp failed, so libobs is shut down only if it did start.
		if (obs_initialized())
			obs_shutdown();
	}
};

// The variable exists so that the registration runs during static initialisation, before the tests
// start. Googletest takes ownership of the environment and deletes it, so nothing here may do so.
const auto *const libobsEnvironment = ::testing::AddGlobalTestEnvironment(new LibobsEnvironment);

// Delivers what is queued for the calling thread, so it must be called on the thread the hub lives
// on. The further passes pick up calls queued while earlier ones were being delivered.
void Drain()
{
	for (int pass = 0; pass < 3; ++pass)
		QCoreApplication::sendPostedEvents();
}

// What the engine and the room client hand to the hub: one scene with one item showing a
// source, and one participant.
struct Fixture {
	Fixture()
	{
		// Creating a scene gives the caller a reference, and assigning it to the wrapper adds
		// another. Releasing the first leaves the wrapper as the owner; without that the scene
		// would leak. The camera below is handled the same way.
		obs_scene_t *scene = obs_scene_create("Stage");
		stage = scene;
		obs_scene_release(scene);
		// The scene type is built into libobs, so no plugin has to be loaded to get a source.
		obs_source_t *camera = obs_source_create("scene", "Camera", nullptr, nullptr);
		source = camera;
		obs_source_release(camera);
		// Neither obs_scene_add nor obs_scene_get_source hands over a reference. The wrappers add
		// their own, so there is nothing to release here.
		item = obs_scene_add(stage, source);
		stageSource = obs_scene_get_source(stage);
	}

	OBSScene stage;
	OBSSource stageSource;
	OBSSource source;
	OBSSceneItem item;
	SharedUserPtr user = std::make_shared<LiveEngineUser>();
};

// One catalogue event. The expected texts stand in argument order, and their prefix gives the type
// as well as the value: i for int, u for unsigned, l for 64-bit, d for double, b for bool, s for
// text. An argument that arrives as i:3 instead of l:3 therefore fails.
struct CatalogueRow {
	const char *event;
	std::function<void(EngineEventObserve *hub)> raise;
	QStringList expected;
};

// Makes the rows call through the engine's interface, as the engine does, rather than through the
// hub's own class.
IEngineEventHandler *Engine(EngineEventObserve *hub)
{
	return hub;
}

// Uses the recorder's own formatter, so the rows need not know how a participant is written.
QString UserText(const Fixture &f)
{
	return EventRecorder::Describe(f.user);
}

// Every catalogue event, raised the way its raising side does it: the posting operation,
// the engine interface, or (for the six that nothing raises) the hub's slot by name.
std::vector<CatalogueRow> CatalogueRows(const Fixture &f)
{
	// Arguments left at their default are ignored by invokeMethod, so one helper serves slots with
	// one or two arguments.
	auto slot = [](const char *event, QGenericArgument a0 = QGenericArgument(),
		       QGenericArgument a1 = QGenericArgument()) {
		return [=](EngineEventObserve *hub) {
			// AutoConnection calls the slot directly on the hub's thread and queues it from
			// another one. The result is not looked at: a name or type that matches no slot shows
			// up later as a missing call.
			QMetaObject::invokeMethod(hub, event, Qt::AutoConnection, a0, a1);
		};
	};
	// Q_ARG keeps only the address of its value, so the slot arguments must outlive the rows.
	static const QString text = QString::fromUtf8("Gr\xc3\xbc\xc3\x9f \xe8\xaf\xbe");
	static const std::string utf8 = text.toStdString();
	// Above the int range on purpose: forced through a 32-bit int it would come out as -294967296.
	static const unsigned int volume = 4000000000u;
	static const QString again = "again", message = "m", custom = "{}", draw = "draw";

	// The lambdas and the participant's Q_ARG refer to f, so the rows can be used only while the
	// fixture lives. Values such as 90000000000 do not fit in 32 bits and would reveal a narrowed
	// argument.
	return {
	    {"OnLoginResult",
	     [](auto *hub) { hub->PostLoginResult(3, utf8); },
	     {"i:3", "s:" + text}},
	    {"OnAddSource",
	     [&f](auto *hub) { Engine(hub)->OnAddSource(f.source); },
	     {"source:Camera"}},
	    {"OnRemoveSource",
	     [&f](auto *hub) { Engine(hub)->OnRemoveSource(f.source); },
	     {"source:Camera"}},
	    {"OnActivateAudioSource",
	     [&f](auto *hub) { Engine(hub)->OnActivateAudioSource(f.source); },
	     {"source:Camera"}},
	    {"OnDeactivateAudioSource",
	     [&f](auto *hub) { Engine(hub)->OnDeactivateAudioSource(f.source); },
	     {"source:Camera"}},
	    {"OnAddSceneItem",
	     [&f](auto *hub) { Engine(hub)->OnAddSceneItem(f.item); },
	     {"item:Camera"}},
	    {"OnRemoveSceneItem",
	     [&f](auto *hub) { Engine(hub)->OnRemoveSceneItem(f.item); },
	     {"item:Camera"}},
	    {"OnSelectSceneItem",
	     [&f](auto *hub) { Engine(hub)->OnSelectSceneItem(f.stage, f.item, true); },
	     {"scene:Stage", "item:Camera", "b:true"}},
	    {"OnSetCurrentScene",
	     [&f](auto *hub) { Engine(hub)->OnSetCurrentScene(f.stageSource); },
	     {"source:Stage"}},
	    {"OnStreamingStart", [&f](auto *hub) { Engine(hub)->OnStreamingStart(); }, {}},
	    {"OnStreamingStop", [&f](auto *hub) { Engine(hub)->OnStreamingStop(-4); }, {"i:-4"}},
	    {"OnStreamStoping", [&f](auto *hub) { Engine(hub)->OnStreamStoping(); }, {}},
	    {"OnEngineMainView", [](auto *hub) { hub->PostEngineMainView("rtc-7"); }, {"s:rtc-7"}},
	    {"OnRoomCenterView", [](auto *hub) { hub->PostRoomCenterView(2); }, {"i:2"}},
	    {"OnLocalAudioVolume",
	     slot("OnLocalAudioVolume", Q_ARG(unsigned int, volume)),
	     {"u:4000000000"}},
	    {"OnRemoteAudioVolume",
	     [&f](auto *hub) { hub->PostRemoteAudioVolume(f.user, volume); },
	     {UserText(f), "u:4000000000"}},
	    {"OnRtcActiveSpeaker",
	     slot("OnRtcActiveSpeaker", Q_ARG(SharedUserPtr, f.user)),
	     {UserText(f)}},
	    {"OnRemoteMuteAudio",
	     [&f](auto *hub) { hub->PostRemoteMuteAudio(f.user, true); },
	     {UserText(f), "b:true"}},
	    {"OnRemoteMuteVideo",
	     [&f](auto *hub) { hub->PostRemoteMuteVideo(f.user, false); },
	     {UserText(f), "b:false"}},
	    {"OnLocalMuteVideo", [](auto *hub) { hub->PostLocalMuteVideo(true); }, {"b:true"}},
	    {"OnLocalMuteAudio", [](auto *hub) { hub->PostLocalMuteAudio(false); }, {"b:false"}},
	    {"OnPlaybackMuted", [](auto *hub) { hub->PostPlaybackMuted(true); }, {"b:true"}},
	    {"OnRTCNeworkQuality", [](auto *hub) { hub->PostRTCNeworkQuality(5); }, {"i:5"}},
	    {"OnRTCConnectStatus", [](auto *hub) { hub->PostRTCConnectStatus(6); }, {"i:6"}},
	    {"OnCDNStreamStats",
	     [&f](auto *hub) { Engine(hub)->OnCDNStreamStats(2048.5, 0.125, true, 7); },
	     {"d:2048.5", "d:0.125", "b:true", "i:7"}},
	    {"OnRtmpConnectStatus",
	     [&f](auto *hub) { Engine(hub)->OnRtmpConnectStatus(2); },
	     {"i:2"}},
	    {"OnOutputModeChanged", [](auto *hub) { hub->PostOutputModeChanged(1); }, {"i:1"}},
	    {"OnClientLogin", [](auto *hub) { hub->PostClientLogin(); }, {}},
	    {"OnClientFailed",
	     [](auto *hub) { hub->PostClientFailed("[Socket.IO]:3090001-failed"); },
	     {"s:[Socket.IO]:3090001-failed"}},
	    {"OnClientReconnect", slot("OnClientReconnect", Q_ARG(QString, again)), {"s:again"}},
	    {"OnClientDisconnect",
	     [](auto *hub) { hub->PostClientDisconnect(utf8); },
	     {"s:" + text}},
	    {"OnMessage", slot("OnMessage", Q_ARG(QString, message)), {"s:m"}},
	    {"OnCustomMessage", slot("OnCustomMessage", Q_ARG(QString, custom)), {"s:{}"}},
	    {"OnJoinRequest", [&f](auto *hub) { hub->PostJoinRequest(f.user); }, {UserText(f)}},
	    {"OnJoinLeave", [&f](auto *hub) { hub->PostJoinLeave(f.user); }, {UserText(f)}},
	    {"OnRoomStart",
	     [](auto *hub) { hub->PostRoomStart(true, 90000000000LL); },
	     {"b:true", "l:90000000000"}},
	    {"OnRoomStop", [](auto *hub) { hub->PostRoomStop(-9); }, {"i:-9"}},
	    {"OnAddLiveUser", [&f](auto *hub) { hub->PostAddLiveUser(f.user); }, {UserText(f)}},
	    {"OnRemoveLiveUser",
	     [&f](auto *hub) { hub->PostRemoveLiveUser(f.user); },
	     {UserText(f)}},
	    {"OnAddRtcUser", [&f](auto *hub) { hub->PostAddRtcUser(f.user); }, {UserText(f)}},
	    {"OnRemoveRtcUser", [&f](auto *hub) { hub->PostRemoveRtcUser(f.user); }, {UserText(f)}},
	    {"OnClearRtcUsers", [](auto *hub) { hub->PostClearRtcUsers(); }, {}},
	    {"OnLocalConnectResponse", [](auto *hub) { hub->PostLocalConnectResponse(); }, {}},
	    {"OnLocalConnectFailed", [](auto *hub) { hub->PostLocalConnectFailed(); }, {}},
	    {"OnLocalInviteRequest", [](auto *hub) { hub->PostLocalInviteRequest(); }, {}},
	    {"OnRemoteInviteAnswer",
	     [&f](auto *hub) { hub->PostRemoteInviteAnswer(f.user, true); },
	     {UserText(f), "b:true"}},
	    {"OnConnectStatusChanged",
	     [&f](auto *hub) { hub->PostConnectStatusChanged(f.user, 4); },
	     {UserText(f), "i:4"}},
	    {"OnNicknameChanged",
	     [&f](auto *hub) { hub->PostNicknameChanged(f.user, utf8); },
	     {UserText(f), "s:" + text}},
	    {"OnUserActive",
	     [&f](auto *hub) { hub->PostUserActive(f.user, "WAIT"); },
	     {UserText(f), "s:WAIT"}},
	    {"OnForbitSpeak",
	     [&f](auto *hub) { hub->PostForbitSpeak(f.user, true); },
	     {UserText(f), "b:true"}},
	    {"OnLocalRtcRole", [](auto *hub) { hub->PostLocalRtcRole(2); }, {"i:2"}},
	    {"OnLocalMasterAccess", [](auto *hub) { hub->PostLocalMasterAccess(3); }, {"i:3"}},
	    {"OnLocalDrawAccess", [](auto *hub) { hub->PostLocalDrawAccess(1); }, {"i:1"}},
	    {"OnRemoteMasterAccess",
	     [&f](auto *hub) { hub->PostRemoteMasterAccess(f.user, 3); },
	     {UserText(f), "i:3"}},
	    {"OnRemoteDrawAccess",
	     [&f](auto *hub) { hub->PostRemoteDrawAccess(f.user, 0); },
	     {UserText(f), "i:0"}},
	    {"OnSwitchDocPage", [](auto *hub) { hub->PostSwitchDocPage(12); }, {"i:12"}},
	    {"OnRoomExit", [](auto *hub) { hub->PostRoomExit(1); }, {"i:1"}},
	    {"OnUpdateListComplete",
	     [](auto *hub) { hub->PostUpdateListComplete(0, "{\"data\":[]}"); },
	     {"i:0", "s:{\"data\":[]}"}},
	    {"OnAddDocument",
	     [](auto *hub) { hub->PostAddDocument(utf8, "f-1", "pdf", false); },
	     {"s:" + text, "s:f-1", "s:pdf", "b:false"}},
	    {"OnRemoveDocument", [](auto *hub) { hub->PostRemoveDocument("f-2"); }, {"s:f-2"}},
	    {"OnUploadProcess",
	     [](auto *hub) { hub->PostUploadProcess("f-3", 3000000000LL, 6000000000LL); },
	     {"s:f-3", "l:3000000000", "l:6000000000"}},
	    {"OnUploadComplete",
	     [](auto *hub) { hub->PostUploadComplete("f-4", 3100100, "failed"); },
	     {"s:f-4", "i:3100100", "s:failed"}},
	    {"OnTranfromComplete",
	     [](auto *hub) { hub->PostTranfromComplete("f-5", 2, "converting"); },
	     {"s:f-5", "i:2", "s:converting"}},
	    {"OnDownloadProcess",
	     [](auto *hub) { hub->PostDownloadProcess("f-6", 3, 10); },
	     {"s:f-6", "i:3", "i:10"}},
	    {"OnLoadDocument",
	     [](auto *hub) { hub->PostLoadDocument("{\"autoId\":0}"); },
	     {"s:{\"autoId\":0}"}},
	    {"OnRecvDocSockMsg",
	     [](auto *hub) { hub->PostRecvDocSockMsg("{\"onSliceID\":1}"); },
	     {"s:{\"onSliceID\":1}"}},
	    {"OnDrawDocView", slot("OnDrawDocView", Q_ARG(QString, draw)), {"s:draw"}},
	    {"OnOpenRoomConnect", [](auto *hub) { hub->PostOpenRoomConnect(false); }, {"b:false"}},
	    {"OnAVConnectMode", [](auto *hub) { hub->PostAVConnectMode(1); }, {"i:1"}},
	    {"OnSearchUser", [](auto *hub) { hub->PostSearchUser(); }, {}},
	    {"OnRoomRequestUnconfirmed",
	     [](auto *hub) { hub->PostRoomRequestUnconfirmed("Kick", "Guest One"); },
	     {"s:Kick", "s:Guest One"}},
	};
}

QList<QByteArray> HubEventSlots()
{
	QList<QByteArray> names;
	const QMetaObject &meta = EngineEventObserve::staticMetaObject;
	// Starting at methodOffset leaves out what QObject contributes, such as its deleteLater slot,
	// which is no event.
	for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
		const QMetaMethod method = meta.method(i);
		if (method.methodType() == QMetaMethod::Slot)
			names.append(method.name());
	}
	return names;
}

class EventCatalogueTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		hub = EngineEventObserve::Create();
		recorder.SubscribeAll(hub);
	}
	void TearDown() override
	{
		// Waiting calls are delivered while the hub and recorder still exist. Clearing the
		// recorder then drops the handles it noted, before the hub is released.
		Drain();
		recorder.clear();
		EngineEventObserve::Release();
	}

	EngineEventObserve *hub = nullptr;
	EventRecorder recorder;
};

TEST_F(EventCatalogueTest, TheHubDeclaresTheCatalogueInOrder)
{
	const Fixture fixture;
	QList<QByteArray> rows;
	for (const CatalogueRow &row : CatalogueRows(fixture))
		rows.append(row.event);

	// The catalogue as the hub, the recorder and this test's table have it.
	const QList<QByteArray> catalogue{KORVO_ENGINE_EVENTS(KORVO_EVENT_NAME_ENTRY)};
	// The fixed number makes adding or removing an event a deliberate change here too, even when
	// all the lists still agree.
	EXPECT_EQ(catalogue.size(), 71);
	EXPECT_EQ(rows.size(), 71);
	EXPECT_EQ(rows, catalogue);
	// This compares the order and the full set, so a further slot on the hub that is not an event
	// also fails.
	EXPECT_EQ(HubEventSlots(), catalogue);
	EXPECT_EQ(EventRecorder::CatalogueNames(), catalogue);
}

// Each event, raised once on the GUI thread and once on a worker thread, reaches the
// receiver once, on the GUI thread, with its arguments and their types intact.
TEST_F(EventCatalogueTest, EveryEventReachesAReceiverWithItsArguments)
{
	const Fixture fixture;
	for (const CatalogueRow &row : CatalogueRows(fixture)) {
		for (const bool fromWorker : {false, true}) {
			SCOPED_TRACE(std::string(row.event) + (fromWorker ? " from a worker" : ""));
			recorder.clear();
			if (fromWorker) {
				// Joining before Drain makes sure the event has been posted by the time the queue
				// is emptied.
				std::thread worker(row.raise, hub);
				worker.join();
			} else {
				row.raise(hub);
			}
			Drain();

			// Has to be fatal, since the next line reads the first call. It also ends the test at
			// the first row that fails.
			ASSERT_EQ(recorder.calls().size(), 1);
			const EventRecorder::Call &call = recorder.calls()[0];
			EXPECT_EQ(call.event, row.event);
			EXPECT_EQ(call.args, row.expected);
			EXPECT_EQ(call.thread, QThread::currentThread());
		}
	}
}

// The engine passes a source by value and may drop its own reference at once; the queued
// delivery keeps the source alive until the receiver's slot has had it.
TEST_F(EventCatalogueTest, AHandleStaysReferencedUntilItsQueuedDeliveryHasRun)
{
	obs_source_t *raw = obs_source_create("scene", "Short-lived", nullptr, nullptr);
	// A weak reference does not keep the source alive, so it can show later whether anyone else
	// still does.
	obs_weak_source_t *weak = obs_source_get_weak_source(raw);
	std::thread engineThread([this, raw] {
		// The temporary wrapper holds a reference of its own only for this call. Once it and the
		// engine's are gone, the queued delivery is the only holder left.
		static_cast<IEngineEventHandler *>(hub)->OnAddSource(OBSSource(raw));
		obs_source_release(raw); // the engine's last reference
	});
	engineThread.join();

	OBSSourceAutoRelease stillThere = obs_weak_source_get_source(weak);
	EXPECT_NE(stillThere.Get(), nullptr);
	// The look-up returned a strong reference. Unless it is dropped here, the test itself would
	// keep the source alive and the last check would fail.
	stillThere = nullptr;

	Drain();
	ASSERT_EQ(recorder.calls().size(), 1);
	EXPECT_EQ(recorder.calls()[0].args, QStringList{"source:Short-lived"});

	recorder.clear(); // the receiver lets go: no copy may be left anywhere else
	OBSSourceAutoRelease gone = obs_weak_source_get_source(weak);
	EXPECT_EQ(gone.Get(), nullptr);
	obs_weak_source_release(weak);
}

} // namespace
