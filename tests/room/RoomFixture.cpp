/*
 * Gives each room test its own client, engine state and event recorder, with helpers to feed and
 * watch them. SetUp prepares folders and engine before it takes the client and subscribes the
 * recorder last; TearDown starts with the client. A test turns a LoginReply into JSON with Text
 * for the client's parser, lets WaitFor run the event loop and reads the outcome with Count.
 */
#include "RoomFixture.h"
#include "EngineEventObserve.h"
#include "RoomManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QThread>

#include <enginekit/testing/EngineProbe.h>

void RoomFixture::SetUp()
{
	roots = std::make_unique<ScopedXdgRoots>();
	RegisterEngineMetaTypes();
	EngineProbe::StartRecording();
	EngineProbe::ClearCalls();
	LiveCoreEngine::GetEngine()->ResetOutputMode(OutputModeCDN);
	room = RoomManager::GetInstance();
	recorder = std::make_unique<EventRecorder>();
	recorder->SubscribeAll(EngineEventObserve::Instance());
}

void RoomFixture::TearDown()
{
	// The client goes first, while hub and engine still exist, because its destruction calls into
	// the engine. This also runs after tests that have destroyed the client themselves.
	RoomManager::DestroyInstance();
	room = nullptr;
	recorder.reset();
	EngineEventObserve::Release();
	LiveCoreEngine::GetEngine()->CloseEngine();
	roots.reset();
}

QJsonObject RoomFixture::LoginReply(const QJsonObject &changes, const QStringList &removed)
{
	QJsonObject reply{
	    {"status", "ok"},
	    {"needUpdate", "N"},
	    {"liveScene", "topclass"},
	    {"account", "100002"},
	    {"channelId", "c100002"},
	    {"nickname", "Demo Class"},
	    {"appId", "korvo-demo-topclass"},
	    {"appSecret", "demo-secret-topclass"},
	    {"chatDomain", "127.0.0.1:1"},
	    {"chatApiDomain", "127.0.0.1:1"},
	    {"rtcType", "trtc"},
	    {"InteractNumLimit", 4},
	    {"bakUrl", "rtmp://127.0.0.1/live/"},
	    {"stream", "s100002"},
	    {"currentStream", "s100002"},
	    {"suffix", ""},
	    {"maxRate", "1500"},
	    {"rtcMaxResolution", 720},
	    {"InteractUid", "20001"},
	    {"role", "teacher"},
	    {"teacherNickname", "Teacher B"},
	    {"teacherAvatar", ""},
	    {"teacherActor", "teacher"},
	};
	// Replacements go in before removals, so a key named in both ends up absent.
	for (auto it = changes.begin(); it != changes.end(); ++it)
		reply[it.key()] = it.value();
	for (const QString &key : removed)
		reply.remove(key);
	return reply;
}

std::string RoomFixture::Text(const QJsonObject &object)
{
	return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

bool RoomFixture::WaitFor(const std::function<bool()> &condition, int timeoutMs)
{
	QElapsedTimer clock;
	clock.start();
	while (!condition()) {
		// The deadline is checked only after the condition has failed, so a condition met during
		// the last pass still counts.
		if (clock.elapsed() > timeoutMs)
			return false;
		QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
		QThread::msleep(2);
	}
	return true;
}

int RoomFixture::Count(const char *event) const
{
	return int(recorder->events().count(event));
}
