/*
 * Checks when the room client and what depends on it come and go, how sign-in data shapes the
 * teacher page addresses, and how a message opens a document. No service is started: sign-in
 * replies go straight to ParseLoginData, and results are read from return values, the engine
 * probe's calls, the event recorder or the log. A test that destroys the client must clear or
 * replace room, which would otherwise dangle.
 */
#include "DocumentStore.h"
#include "EngineEventObserve.h"
#include "InteractionsManager.h"
#include "LogCapture.h"
#include "RoomFixture.h"
#include "RoomManager.h"
#include "ServiceEndpoints.h"

#include <QCoreApplication>
#include <QUrl>
#include <QUrlQuery>

#include <jansson.h>

#include <alibabacloud/oss/Sdk.h>
#include <enginekit/EngineHelpers.h>
#include <enginekit/testing/EngineProbe.h>

namespace
{

class RoomLifetimeTest : public RoomFixture
{
};

} // namespace

TEST_F(RoomLifetimeTest, OneObjectUntilDestroyed)
{
	EXPECT_EQ(RoomManager::GetInstance(), room);
	EXPECT_EQ(room->GetEventHandler(), EngineEventObserve::Instance());
	// The OSS SDK follows the client's life: up while it exists, down once it is destroyed, up
	// again with the next one.
	EXPECT_TRUE(AlibabaCloud::OSS::IsSdkInitialized());
	RoomManager::DestroyInstance();
	EXPECT_FALSE(AlibabaCloud::OSS::IsSdkInitialized());
	// Released, it is not made again on demand: only its owner makes a new one.
	EXPECT_EQ(RoomManager::GetInstance(), nullptr);
	EXPECT_EQ(RoomClient::Instance(), nullptr);
	room = RoomManager::CreateInstance();
	EXPECT_TRUE(room);
	EXPECT_EQ(RoomManager::GetInstance(), room);
	EXPECT_TRUE(AlibabaCloud::OSS::IsSdkInitialized());
}

// Sign-in cancelled: nothing of the room start exists, the engine is still closed.
TEST_F(RoomLifetimeTest, DestroyBeforeTheRoomStartClosesTheEngine)
{
	// With a profile open the engine has something to close; otherwise the null Config() at the
	// end would prove little.
	ASSERT_TRUE(LiveCoreEngine::GetEngine()->OpenProfile("RevaVeruvoviz.ini"));
	std::string message;
	ASSERT_EQ(room->ParseLoginData(Text(LoginReply({{"raceAnswerEnabled", "Y"}})), message), 0);
	EXPECT_FALSE(room->IsRoomStarted());
	EXPECT_EQ(room->GetDocuments(), nullptr);
	EXPECT_EQ(room->GetInteractionsManager(), nullptr);
	// Drops what the setup recorded, so the exact comparison below covers destruction alone: an
	// extra call or a swapped order fails.
	EngineProbe::ClearCalls();

	RoomManager::DestroyInstance();
	room = nullptr;
	std::vector<std::string> calls = EngineProbe::Calls();
	EXPECT_EQ(calls, (std::vector<std::string>{"RemoveNlsSpeechFilter", "CloseEngine"}));
	EXPECT_EQ(LiveCoreEngine::GetEngine()->Config(), nullptr);
}

// After destruction neither the engine's callbacks nor queued completions reach it.
TEST_F(RoomLifetimeTest, NoCallbackAfterDestruction)
{
	std::string message;
	ASSERT_EQ(room->ParseLoginData(Text(LoginReply()), message), 0);
	ASSERT_TRUE(LiveCoreEngine::GetEngine()->OpenProfile("ZovodaRidud.ini"));
	room->ApplyRtcConfig();
	calldata_t data;
	calldata_init(&data);
	calldata_set_int(&data, "callback", 0);
	// True here shows that the event has a receiver, so the false after destruction means the
	// receiver is gone, not that there never was one.
	ASSERT_TRUE(EngineProbe::RaiseOutputEvent(&data));

	// A completion already queued when the client goes is dropped with it.
	QMetaObject::invokeMethod(room, "OnLoginResult", Qt::QueuedConnection, Q_ARG(bool, false),
				  Q_ARG(QString, QString("late")));
	RoomManager::DestroyInstance();
	room = nullptr;
	EXPECT_FALSE(EngineProbe::RaiseOutputEvent(&data));
	calldata_free(&data);
	recorder->clear();
	QCoreApplication::processEvents();
	// The second pass delivers anything that handlers run by the first one posted.
	QCoreApplication::processEvents();
	EXPECT_EQ(Count("OnLoginResult"), 0);
}

TEST_F(RoomLifetimeTest, TeacherPages)
{
	std::string message;
	// The space and ampersand test the escaping: left bare, the ampersand would end channelId at
	// "10 0" and start another query item.
	ASSERT_EQ(room->ParseLoginData(Text(LoginReply({{"account", "10 0&2"}})), message), 0);
	struct Case {
		std::string url;
		QString path;
		bool combined;
	} cases[] = {
	    {room->GetQuestionnaireUrl("questionnaire"), "/teacher/questionnaire/list", false},
	    {room->GetQuestionnaireUrl("notice"), "/teacher/pptClient/notice", false},
	    {room->GetQuestionnaireUrl("lottery"), "/teacher/pptClient/lottery", false},
	    {room->GetPptClientUrl(), "/teacher/pptClient", true},
	};
	for (const Case &c : cases) {
		QUrl url(QString::fromStdString(c.url));
		EXPECT_EQ(url.scheme(), "https");
		// QUrl gives port -1 when the address names none, so a port is appended only if it is
		// explicit.
		EXPECT_EQ(url.host() + (url.port() > 0 ? ":" + QString::number(url.port()) : ""),
			  QString::fromStdString(ServiceEndpoints::Current().liveWebHost));
		EXPECT_EQ(url.path(), c.path);
		QUrlQuery query(url);
		QStringList keys;
		for (const auto &item : query.queryItems())
			keys += item.first;
		// The lists are compared in order, so a moved, repeated or additional key fails too.
		QStringList expected{"channelId", "hash", "ts"};
		if (c.combined)
			expected += "isCombinedApp";
		EXPECT_EQ(keys, expected) << c.url;
		std::string ts = query.queryItemValue("ts").toStdString();
		EXPECT_EQ(query.queryItemValue("channelId", QUrl::FullyDecoded), "10 0&2");
		// The hash covers the decoded account, not its escaped form: with ts "1700" the hashed
		// text would be "teacher10 0&21700".
		EXPECT_EQ(query.queryItemValue("hash").toStdString(),
			  GenerateMd5("teacher10 0&2" + ts, false));
	}
}

TEST_F(RoomLifetimeTest, OpeningADocumentByItsRoomMessage)
{
	json_error_t error;
	// autoId 0 needs no document list, so the event comes at once, even before the room start. The
	// message's "step" reaches the host as "stepId".
	json_t *pageZero = json_loads(R"({"autoId":0,"pageId":3,"step":1})", 0, &error);
	room->RecvOpenDocuemt(pageZero);
	json_decref(pageZero);
	ASSERT_EQ(Count("OnLoadDocument"), 1);
	EXPECT_EQ(recorder->calls().last().args,
		  QStringList{R"(s:{"autoId": 0, "pageId": 3, "stepId": 1, "master": false})"});

	// Any other document before the room start: there is no list to ask for yet.
	json_t *other = json_loads(R"({"autoId":12,"pageId":3,"step":1})", 0, &error);
	// The capture starts just before the second message, so the logged line must come from that
	// one.
	LogCapture log;
	room->RecvOpenDocuemt(other);
	json_decref(other);
	EXPECT_EQ(Count("OnLoadDocument"), 1);
	EXPECT_TRUE(log.Contains("RequestDocumentList: Null 'documents' parameter"));
}
