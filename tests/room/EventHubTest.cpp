#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "EngineEventObserve.h"
#include "EventRecorder.h"
#include "LogCapture.h"

#include <util/base.h>

namespace {

using Events = QList<QByteArray>;

void RunOnWorker(const std::function<void()> &work)
{
	std::thread worker(work);
	worker.join();
}

// Runs every queued call that is waiting for this (the GUI) thread, including the ones
// that the hub's own fan-out queues while doing so.
void Drain()
{
	for (int pass = 0; pass < 3; ++pass)
		QCoreApplication::sendPostedEvents();
}

class EventHubTest : public ::testing::Test {
protected:
	void SetUp() override { hub = EngineEventObserve::Create(); }
	void TearDown() override
	{
		Drain();
		EngineEventObserve::Release();
	}

	EngineEventObserve *hub = nullptr;
};

TEST_F(EventHubTest, DeliversInSubscriptionOrderAndOnceForADoubleSubscription)
{
	QStringList order;
	EventRecorder first, second;
	first.onCall = [&](const EventRecorder::Call &) { order << "first"; };
	second.onCall = [&](const EventRecorder::Call &) { order << "second"; };

	hub->Subscribe("OnRoomStop", &first);
	hub->Subscribe("OnRoomStop", &second);
	hub->Subscribe("OnRoomStop", &first);

	hub->PostRoomStop(7);
	// Posted on the GUI thread: every direct delivery is over when the poster returns.
	EXPECT_EQ(order, QStringList({"first", "second"}));
	ASSERT_EQ(first.calls().size(), 1);
	EXPECT_EQ(first.calls()[0].args, QStringList{"i:7"});
}

TEST_F(EventHubTest, UnsubscribeTouchesOnlyThatNameAndAnEmptyListDropsEvents)
{
	EventRecorder recorder;
	hub->Subscribe("OnRoomStop", &recorder);
	hub->Subscribe("OnRoomStart", &recorder);

	hub->Unsubscribe("OnRoomStop", &recorder);
	hub->Unsubscribe("OnRoomStop", &recorder);   // not subscribed any more: no change
	hub->Unsubscribe("OnNoSuchEvent", &recorder); // unknown name: no change
	hub->Unsubscribe("onroomstart", &recorder);   // names are case-sensitive

	hub->PostRoomStop(1);
	hub->PostRoomStart(true, 25);
	hub->PostJoinRequest(std::make_shared<LiveEngineUser>()); // nobody subscribed
	Drain();

	EXPECT_EQ(recorder.events(), Events({"OnRoomStart"}));
	EXPECT_EQ(recorder.calls()[0].args, QStringList({"b:true", "l:25"}));
}

TEST_F(EventHubTest, PostsFromAWorkerRunOnTheGuiThreadInPostingOrder)
{
	EventRecorder recorder;
	recorder.SubscribeAll(hub);

	RunOnWorker([this] {
		for (int i = 0; i < 50; ++i) {
			hub->PostRoomStop(i);
			hub->PostUploadProcess("doc-" + std::to_string(i), i, 100);
		}
	});
	// The worker has returned; nothing may have run on it or yet on the GUI thread.
	EXPECT_TRUE(recorder.calls().isEmpty());

	Drain();
	ASSERT_EQ(recorder.calls().size(), 100);
	for (int i = 0; i < 50; ++i) {
		const EventRecorder::Call &stop = recorder.calls()[2 * i];
		const EventRecorder::Call &upload = recorder.calls()[2 * i + 1];
		EXPECT_EQ(stop.event, "OnRoomStop");
		EXPECT_EQ(stop.args, QStringList{EventRecorder::Describe(i)});
		EXPECT_EQ(upload.args, QStringList({"s:doc-" + QString::number(i),
						    EventRecorder::Describe(qlonglong(i)), "l:100"}));
		EXPECT_EQ(stop.thread, QThread::currentThread());
		EXPECT_EQ(upload.thread, QThread::currentThread());
	}
}

TEST_F(EventHubTest, AddDocumentAndRoomExitAreQueuedEvenOnTheGuiThread)
{
	EventRecorder recorder;
	recorder.SubscribeAll(hub);

	hub->PostRoomExit(1);
	hub->PostAddDocument("Lesson.pptx", "f-1", "ppt", true);
	hub->PostRoomExit(0);
	hub->PostRoomStop(3);
	EXPECT_EQ(recorder.events(), Events({"OnRoomStop"}));

	Drain();
	EXPECT_EQ(recorder.events(),
		  Events({"OnRoomStop", "OnRoomExit", "OnAddDocument", "OnRoomExit"}));
	EXPECT_EQ(recorder.calls()[1].args, QStringList{"i:1"});
	EXPECT_EQ(recorder.calls()[2].args,
		  QStringList({"s:Lesson.pptx", "s:f-1", "s:ppt", "b:true"}));
	EXPECT_EQ(recorder.calls()[3].args, QStringList{"i:0"});
}

TEST_F(EventHubTest, EngineEventsOnAnEngineThreadRunNoReceiverCodeThere)
{
	EventRecorder recorder;
	recorder.SubscribeAll(hub);
	IEngineEventHandler *engineSide = hub;

	RunOnWorker([engineSide] {
		engineSide->OnStreamingStart();
		engineSide->OnCDNStreamStats(2.5, 0.25, true, 3);
		engineSide->OnRtmpConnectStatus(2);
		engineSide->OnSelectSceneItem(OBSScene(), OBSSceneItem(), false);
		engineSide->OnStreamingStop(4);
		// The four the hub leaves to the library raise nothing.
		engineSide->OnJoinRTC();
		engineSide->OnLeaveRTC();
		engineSide->OnReorderSceneItem(nullptr, 9);
		engineSide->OnLockSceneItem(OBSScene(), OBSSceneItem(), true);
	});
	EXPECT_TRUE(recorder.calls().isEmpty());

	Drain();
	EXPECT_EQ(recorder.events(), Events({"OnStreamingStart", "OnCDNStreamStats",
					     "OnRtmpConnectStatus", "OnSelectSceneItem",
					     "OnStreamingStop"}));
	for (const EventRecorder::Call &call : recorder.calls())
		EXPECT_EQ(call.thread, QThread::currentThread()) << call.event.constData();
	EXPECT_EQ(recorder.calls()[1].args, QStringList({"d:2.5", "d:0.25", "b:true", "i:3"}));
	EXPECT_EQ(recorder.calls()[3].args,
		  QStringList({"scene:null", "item:null", "b:false"}));
}

TEST_F(EventHubTest, RtmpStatusFromTheOutputCallbackReachesReceiversLikeTheEngines)
{
	EventRecorder recorder;
	hub->Subscribe("OnRtmpConnectStatus", &recorder);

	// The room client's output callback calls the operation directly, on the output's
	// thread; the GUI thread may also do it.
	RunOnWorker([this] { static_cast<IEngineEventHandler *>(hub)->OnRtmpConnectStatus(3); });
	static_cast<IEngineEventHandler *>(hub)->OnRtmpConnectStatus(2);
	Drain();

	ASSERT_EQ(recorder.calls().size(), 2);
	EXPECT_EQ(recorder.calls()[0].args, QStringList{"i:2"});
	EXPECT_EQ(recorder.calls()[1].args, QStringList{"i:3"});
}

TEST_F(EventHubTest, ADestroyedReceiverIsSkipped)
{
	EventRecorder survivor;
	auto *gone = new EventRecorder;
	auto *goneWhileQueued = new EventRecorder;
	for (QObject *receiver : {static_cast<QObject *>(gone),
				  static_cast<QObject *>(goneWhileQueued),
				  static_cast<QObject *>(&survivor)}) {
		hub->Subscribe("OnRoomStop", receiver);
		hub->Subscribe("OnStreamingStop", receiver);
	}

	delete gone; // never unsubscribed
	hub->PostRoomStop(5);
	EXPECT_EQ(survivor.calls().size(), 1);

	// Queued from an engine thread, then the receiver goes before the loop runs.
	RunOnWorker([this] { static_cast<IEngineEventHandler *>(hub)->OnStreamingStop(6); });
	delete goneWhileQueued;
	Drain();
	EXPECT_EQ(survivor.events(), Events({"OnRoomStop", "OnStreamingStop"}));
}

TEST_F(EventHubTest, AReceiverDestroyedByAnEarlierOneInTheSameDeliveryIsSkipped)
{
	EventRecorder killer, survivor;
	auto *victim = new EventRecorder;
	bool victimCalled = false;
	victim->onCall = [&](const EventRecorder::Call &) { victimCalled = true; };
	killer.onCall = [&](const EventRecorder::Call &) { delete victim; };

	hub->Subscribe("OnLocalRtcRole", &killer);
	hub->Subscribe("OnLocalRtcRole", victim);
	hub->Subscribe("OnLocalRtcRole", &survivor);
	hub->PostLocalRtcRole(2);

	EXPECT_FALSE(victimCalled);
	EXPECT_EQ(survivor.calls().size(), 1);
}

TEST_F(EventHubTest, SlotsMaySubscribeAndUnsubscribeDuringTheirDelivery)
{
	EventRecorder first, second, third;
	std::unique_ptr<EventRecorder> late;
	first.onCall = [&](const EventRecorder::Call &) {
		if (late)
			return;
		late = std::make_unique<EventRecorder>();
		hub->Unsubscribe("OnRoomCenterView", &first);
		hub->Unsubscribe("OnRoomCenterView", &second);
		hub->Subscribe("OnRoomCenterView", late.get());
		hub->Subscribe("OnRoomCenterView", &first);
	};
	hub->Subscribe("OnRoomCenterView", &first);
	hub->Subscribe("OnRoomCenterView", &second);
	hub->Subscribe("OnRoomCenterView", &third);

	// The running delivery keeps the list it started with.
	hub->PostRoomCenterView(1);
	EXPECT_EQ(first.calls().size(), 1);
	EXPECT_EQ(second.calls().size(), 1);
	EXPECT_EQ(third.calls().size(), 1);
	EXPECT_EQ(late->calls().size(), 0);

	// The next one sees the changed list: third, late, first.
	QStringList order;
	third.onCall = [&](const EventRecorder::Call &) { order << "third"; };
	late->onCall = [&](const EventRecorder::Call &) { order << "late"; };
	first.onCall = [&](const EventRecorder::Call &) { order << "first"; };
	hub->PostRoomCenterView(2);
	EXPECT_EQ(order, QStringList({"third", "late", "first"}));
	EXPECT_EQ(second.calls().size(), 1);
}

// Released, the hub is not made again on demand (that would be a hub nobody owns and
// nobody frees): Instance says so and answers null; its owner makes a new, empty one.
TEST_F(EventHubTest, AfterReleaseInstanceIsNullAndCreateGivesAnEmptyHub)
{
	auto outlivesHub = std::make_unique<EventRecorder>();
	hub->Subscribe("OnSearchUser", outlivesHub.get());
	hub->PostSearchUser();
	ASSERT_EQ(outlivesHub->calls().size(), 1);

	LogCapture log;
	EngineEventObserve::Release();
	EXPECT_TRUE(log.Contains("[services]: event hub released"));
	EXPECT_EQ(EngineEventObserve::Instance(), nullptr);
	EXPECT_TRUE(log.Contains("[services]: the event hub was asked for after its release"));
	EngineEventObserve::SubscribeEvents(outlivesHub.get(), {"OnSearchUser"});
	EXPECT_EQ(EngineEventObserve::Instance(), nullptr);

	hub = EngineEventObserve::Create();
	ASSERT_NE(hub, nullptr);
	EXPECT_EQ(EngineEventObserve::Instance(), hub);
	hub->PostSearchUser();
	EXPECT_EQ(outlivesHub->calls().size(), 1);

	// Its destruction must not reach the released hub.
	outlivesHub.reset();
	hub->PostSearchUser();
}

TEST_F(EventHubTest, ReleaseFromADeliveredSlotEndsTheHubAfterTheDelivery)
{
	QPointer<EngineEventObserve> released(hub);
	EventRecorder closer, later;
	bool aliveInTheSlot = false;
	closer.onCall = [&](const EventRecorder::Call &) {
		EngineEventObserve::Release();
		aliveInTheSlot = !released.isNull();
	};
	hub->Subscribe("OnRoomStop", &closer);
	hub->Subscribe("OnRoomStop", &later);

	hub->PostRoomStop(1);
	EXPECT_TRUE(aliveInTheSlot);
	EXPECT_EQ(later.calls().size(), 1);

	QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
	EXPECT_TRUE(released.isNull());
	hub = EngineEventObserve::Create();
	hub->PostRoomStop(2);
	EXPECT_EQ(closer.calls().size(), 1);
}

// A slot releases the hub and then runs an event loop of its own that carries out the
// deferred deletion: the rest of the delivery must not touch the deleted hub.
TEST_F(EventHubTest, AHubDeletedInsideADeliveredSlotEndsThatDelivery)
{
	QPointer<EngineEventObserve> released(hub);
	EventRecorder closer, later;
	closer.onCall = [&](const EventRecorder::Call &) {
		EngineEventObserve::Release();
		QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
	};
	hub->Subscribe("OnRoomStop", &closer);
	hub->Subscribe("OnRoomStop", &later);

	hub->PostRoomStop(1);
	EXPECT_TRUE(released.isNull());
	EXPECT_EQ(closer.calls().size(), 1);
	EXPECT_TRUE(later.calls().isEmpty());
	hub = EngineEventObserve::Create();
}

// Slot signatures are matched on normalised types: value and const-reference texts, uint
// and unsigned int, qint64 and qlonglong all match; int for an unsigned argument does not.
class TypeVariantReceiver : public QObject {
	Q_OBJECT
public:
	QStringList seen;
public slots:
	void OnNicknameChanged(SharedUserPtr, QString nickName) { seen << nickName; }
	void OnRemoteAudioVolume(const SharedUserPtr &, unsigned int volume)
	{
		seen << QString::number(volume);
	}
	void OnUploadProcess(QString fileId, qint64 transferred, qint64 total)
	{
		seen << QString("%1 %2/%3").arg(fileId).arg(transferred).arg(total);
	}
};

class WrongTypeReceiver : public QObject {
	Q_OBJECT
public:
	int calls = 0;
public slots:
	void OnRemoteAudioVolume(SharedUserPtr, int) { ++calls; }
};

TEST_F(EventHubTest, SlotsAreFoundByNormalisedArgumentTypes)
{
	WrongTypeReceiver wrong;
	TypeVariantReceiver variant;
	EventRecorder recorder;
	for (const char *name : {"OnNicknameChanged", "OnRemoteAudioVolume", "OnUploadProcess"}) {
		hub->Subscribe(name, &wrong);
		hub->Subscribe(name, &variant);
		hub->Subscribe(name, &recorder);
	}

	// Twice: the second round finds each class's slot from the first one's look-up.
	const SharedUserPtr user = std::make_shared<LiveEngineUser>();
	for (int round = 0; round < 2; ++round) {
		hub->PostNicknameChanged(user, "Ada \xe6\x9d\x8e");
		hub->PostRemoteAudioVolume(user, 4000000000u);
		hub->PostUploadProcess("f-9", 5000000000LL, 6000000000LL);
	}

	EXPECT_EQ(wrong.calls, 0);
	const QStringList once({QString::fromUtf8("Ada \xe6\x9d\x8e"), "4000000000",
				"f-9 5000000000/6000000000"});
	EXPECT_EQ(variant.seen, once + once);
	EXPECT_EQ(recorder.calls().size(), 6); // the receiver after the skipped one still gets it
}

// A subscription the delivery by name could never reach is said at once, naming the
// receiver and the slot it lacks; the variants of one signature all count as the slot.
class MissingSlotReceiver : public QObject {
	Q_OBJECT
public slots:
	void OnRoomStart(bool) {}
	void OnVideoToCenterView() {}
};

TEST_F(EventHubTest, ASubscriptionWithoutItsSlotIsNamedInTheLog)
{
	MissingSlotReceiver missing;
	TypeVariantReceiver variant;
	WrongTypeReceiver wrong;
	struct Case {
		QObject *receiver;
		const char *event;
		bool receives;
		const char *logged;
	} cases[] = {
	    {&variant, "OnNicknameChanged", true, nullptr},
	    {&variant, "OnRemoteAudioVolume", true, nullptr},
	    {&variant, "OnUploadProcess", true, nullptr},
	    {&missing, "OnRoomStart", false, "MissingSlotReceiver has no slot OnRoomStart(bool,qlonglong)"},
	    {&wrong, "OnRemoteAudioVolume", false,
	     "WrongTypeReceiver has no slot OnRemoteAudioVolume(SharedUserPtr,uint)"},
	    {&missing, "OnVideoToCenterView", false,
	     "MissingSlotReceiver has no slot OnVideoToCenterView (no such event)"},
	    {&variant, "OnClientLogin", false, "TypeVariantReceiver has no slot OnClientLogin()"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.event);
		LogCapture log;
		EXPECT_EQ(EngineEventObserve::CanReceive(c.receiver, c.event), c.receives);
		hub->Subscribe(c.event, c.receiver);
		if (c.logged) {
			EXPECT_TRUE(log.Contains(c.logged)) << log.Lines().size();
			EXPECT_EQ(log.LevelOf(c.logged), LOG_ERROR);
		} else {
			EXPECT_FALSE(log.Contains("[hub]:"));
		}
	}
	EXPECT_EQ(EngineEventObserve::EventSignature("OnRoomStart"), "OnRoomStart(bool,qlonglong)");
	EXPECT_TRUE(EngineEventObserve::EventSignature("OnVideoToCenterView").isEmpty());
}

TEST_F(EventHubTest, AParticipantRecordLivesUntilTheLastQueuedDeliveryHasRun)
{
	EventRecorder recorder;
	hub->Subscribe("OnAddLiveUser", &recorder);
	hub->Subscribe("OnRemoteMuteAudio", &recorder);

	std::weak_ptr<LiveEngineUser> watch;
	RunOnWorker([&] {
		const SharedUserPtr user = std::make_shared<LiveEngineUser>();
		watch = user;
		hub->PostAddLiveUser(user);
		hub->PostRemoteMuteAudio(user, true);
	});
	// Only the queued calls hold it now.
	EXPECT_FALSE(watch.expired());

	Drain();
	ASSERT_EQ(recorder.calls().size(), 2);
	EXPECT_EQ(recorder.calls()[0].args, QStringList{EventRecorder::Describe(watch.lock())});
	EXPECT_EQ(watch.use_count(), 2); // the two recorded calls' copies, nothing else
	recorder.clear();
	EXPECT_TRUE(watch.expired());
}

// The GUI thread subscribes, unsubscribes and destroys receivers while an engine thread
// keeps raising events: none is lost or reordered for the receiver that stays.
TEST_F(EventHubTest, ReceiversComeAndGoWhileAnEngineThreadRaisesEvents)
{
	EventRecorder steady;
	hub->Subscribe("OnStreamingStop", &steady);

	std::atomic<bool> stop{false};
	std::atomic<int> raised{0};
	IEngineEventHandler *engineSide = hub;
	// Bounded, so a drain on the GUI thread cannot chase an endless stream of posts.
	std::thread engine([&] {
		while (!stop.load() && raised.load() < 50000)
			engineSide->OnStreamingStop(raised++);
	});

	// Churn for a fixed number of rounds, and at least until the engine has been busy.
	for (int round = 0; round < 2000 || raised.load() < 1000; ++round) {
		auto transient = std::make_unique<EventRecorder>();
		hub->Subscribe("OnStreamingStop", transient.get());
		if (round % 2)
			hub->Unsubscribe("OnStreamingStop", transient.get());
		if (round % 100 == 0)
			Drain();
		transient.reset();
	}
	stop = true;
	engine.join();
	Drain();

	ASSERT_FALSE(steady.calls().isEmpty());
	EXPECT_EQ(steady.calls().size(), raised.load());
	int previous = -1;
	for (const EventRecorder::Call &call : steady.calls()) {
		const int code = call.args[0].mid(2).toInt();
		EXPECT_EQ(code, previous + 1);
		previous = code;
	}
}

} // namespace

#include "EventHubTest.moc"
