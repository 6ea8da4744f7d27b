/*
 * Runs the room client against the fixture's local service and checks it from outside: the
 * recorder's calls, the texts the socket received, the requests the service kept, the log and the
 * files on disk. A test begins with StartRoom, which takes the client through a whole room start,
 * or with Connect, which brings up only the socket; both wait for the login. Later results arrive
 * asynchronously, so tests wait for an event or a number of texts before comparing exact strings.
 */
#include "DocumentFile.h"
#include "DocumentStore.h"
#include "RoomFixture.h"
#include "RoomHelpers.h"

#include <QDir>
#include <QJsonDocument>

#include <enginekit/testing/EngineProbe.h>

namespace
{

// The room client's document operations: its store from the room start on, documents the
// room opens, and the document messages it sends to the local room.
class DocumentRoomTest : public RoomSocketFixture
{
protected:
	void TearDown() override
	{
		// The forced live state is set through a static call and would outlive the test, so it
		// goes back to -1, a value no test forces, even after a failed assertion.
		EngineProbe::ForceActive(-1);
		RoomSocketFixture::TearDown();
	}

	void StartRoom()
	{
		service.Admin("POST", "/admin/documents/settings",
			      QJsonObject{{"convert_delay_ms", 0}});
		ASSERT_TRUE(LiveCoreEngine::GetEngine()->OpenProfile("ZovodaRidud.ini"));
		room->InitRoom(nullptr, nullptr);
		// Once the list is complete, a test can read OnAddDocument without a wait of its own.
		ASSERT_TRUE(WaitFor([&] { return Count("OnUpdateListComplete") > 0; }, 10000));
		ASSERT_TRUE(WaitLoggedIn());
	}
	void Connect()
	{
		room->RequestSocketToken();
		StartSender();
		ASSERT_TRUE(WaitLoggedIn());
	}
	QStringList Args(const char *event) const
	{
		// Searching from the newest call back gives the latest arguments of a repeated event. With
		// no such call the list is empty, so callers using at() need the event to have happened.
		for (auto it = recorder->calls().rbegin(); it != recorder->calls().rend(); ++it) {
			if (it->event == event)
				return it->args;
		}
		return {};
	}
	// The "message" texts the room got after the login, in order.
	std::vector<std::string> RoomMessages(size_t count)
	{
		// The login text counts too, so a count of 4 waits for 5 texts. A timeout is not reported
		// here but shows in the caller's comparison.
		WaitFor([&] { return ReceivedData().size() >= count + 1; }, 8000);
		std::vector<std::string> texts = ReceivedData();
		return std::vector<std::string>(texts.begin() + 1, texts.end());
	}
};

TEST_F(DocumentRoomTest, RoomStartListsTheDocumentsAndTheRoomOpensOne)
{
	StartRoom();
	ASSERT_NE(room->GetDocuments(), nullptr);
	EXPECT_EQ(Args("OnAddDocument"),
		  QStringList({"s:Lesson 1.pptx", "s:demo-topclass-lesson", "s:animate", "b:false"}));
	std::shared_ptr<DocumentFile> lesson = room->FindDocument("demo-topclass-lesson");
	ASSERT_TRUE(lesson);

	// The message names the document by autoId and has a "step"; the announcement expected below
	// adds the fileId and says "stepId".
	Emit("message", QJsonObject{{"EVENT", "onSliceStart"},
				    {"data", QJsonObject{{"autoId", lesson->AutoId()},
							 {"pageId", 2},
							 {"step", 1}}}});
	ASSERT_TRUE(WaitFor([&] { return Count("OnLoadDocument") > 0; }, 10000));
	EXPECT_EQ(Args("OnLoadDocument").at(0),
		  QString("s:{\"autoId\": %1, \"pageId\": 2, \"stepId\": 1, \"master\": false, "
			  "\"fileId\": \"demo-topclass-lesson\", \"fileName\": \"Lesson 1.pptx\", "
			  "\"totalPages\": 5}")
		      .arg(lesson->AutoId()));
	EXPECT_EQ(Count("OnRecvDocSockMsg"), 1);
	// The room opens documents with their thumbnails only.
	EXPECT_EQ(QDir(roots->dataRoot() + "/korvolive-studio/image/demo-topclass-lesson")
		      .entryList(QDir::Files)
		      .size(),
		  5);

	std::vector<std::string> listed;
	room->ForEachDocument([&](const std::string &fileId, const std::string &, const std::string &,
				  bool) { listed.push_back(fileId); });
	EXPECT_EQ(listed, (std::vector<std::string>{"demo-topclass-lesson"}));
}

TEST_F(DocumentRoomTest, SliceMessagesGoToTheRoomWhileLive)
{
	Connect();
	Helpers(*room).shared.sessionId = "sess-7";
	SharedUserPtr self = room->GetLocalUser();
	ASSERT_TRUE(self);
	const QString control = R"({"EVENT": "onSliceControl", "data": {"pageId": 4}})";

	// Nothing is live: only the slice start, which its caller sends at the live start.
	EngineProbe::ForceActive(0);
	// Master access is on, so only the missing live state holds back the control and open
	// messages.
	self->SetMasterAccess(true);
	room->SendSliceControl(control);
	room->SendSliceOpen(12, 3, 1);
	room->SendSliceStart(12, 3, 1);

	EngineProbe::ForceActive(1);
	// Live but without master access, the open is dropped while control messages still go out.
	self->SetMasterAccess(false);
	room->SendSliceOpen(12, 3, 1);
	// A message without a data object has no place for the time stamp and is not sent.
	room->SendSliceControl(R"({"EVENT": "onSliceControl"})");
	room->SendSliceControl(control);
	room->SendSliceControl(R"({"EVENT": "onSliceDraw", "data": {"line": [1, 2]}})");
	self->SetMasterAccess(true);
	// Page 4 tells this open from the two withheld ones, which were for page 3.
	room->SendSliceOpen(12, 4, 0);

	std::vector<std::string> sent = RoomMessages(4);
	EXPECT_EQ(sent, (std::vector<std::string>{
			    "{\"EVENT\": \"onSliceStart\", \"docType\": 1, \"roomId\": \"c100002\", "
			    "\"sessionId\": \"sess-7\", \"streamName\": \"s100002\", \"userId\": "
			    "\"20001\", \"timeStamp\": 0, \"version\": \"2.0\", \"data\": {\"autoId\": "
			    "12, \"pageId\": 3, \"step\": 1, \"isCamClosed\": 0}}",
			    "{\"EVENT\": \"onSliceControl\", \"data\": {\"pageId\": 4, \"timeStamp\": "
			    "0}, \"emitMode\": 1}",
			    "{\"EVENT\": \"onSliceDraw\", \"data\": {\"line\": [1, 2], \"timeStamp\": "
			    "0}}",
			    "{\"EVENT\": \"onSliceOpen\", \"docType\": 1, \"roomId\": \"c100002\", "
			    "\"sessionId\": \"sess-7\", \"userId\": \"20001\", \"emitMode\": 1, "
			    "\"data\": {\"autoId\": 12, \"pageId\": 4, \"step\": 0, \"timeStamp\": 0}}"}));
	EXPECT_TRUE(log->WaitForLine("[Socket.io]:send onSliceOpen sucess"));
	EXPECT_TRUE(log->Contains("[Socket.io]:send on SliceStart sucess"));
	EXPECT_TRUE(log->Contains("[Socket.io]:send onSliceControl sucess "));
	EXPECT_TRUE(log->Contains("[Socket.io]:OnSliceOpen:{\"EVENT\": \"onSliceOpen\""));
}

TEST_F(DocumentRoomTest, UploadThroughTheRoomClient)
{
	StartRoom();
	QFile file(roots->dataRoot() + "/notes.pdf");
	ASSERT_TRUE(file.open(QIODevice::WriteOnly));
	// The single /Type /Page object matches the page count of 1 expected at the end.
	file.write("%PDF-1.4\n1 0 obj << /Type /Page >> endobj\n%%EOF\n");
	file.close();
	room->UploadDocument(file.fileName().toStdString(), "room-upload-1", "animate");
	// Conversion follows the upload, so after this wait the arguments of both events can be read.
	ASSERT_TRUE(WaitFor([&] { return Count("OnTranfromComplete") > 0; }, 15000));
	EXPECT_EQ(Args("OnUploadComplete").at(1), "i:0");
	EXPECT_EQ(Args("OnTranfromComplete").at(1), "i:0");
	QJsonObject token = service.Requests("/ali/oss/upload/token").last().toObject();
	EXPECT_EQ(token.value("sign").toString(), "ok");
	EXPECT_TRUE(token.value("raw_query").toString().contains("channelId=c100002"));
	EXPECT_TRUE(token.value("raw_query").toString().contains("fileName=notes.pdf"));
	EXPECT_EQ(room->FindDocument("room-upload-1")->TotalPages(), 1);
}

} // namespace
