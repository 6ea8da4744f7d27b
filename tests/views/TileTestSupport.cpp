/*
 * Builds the window and the signed-in room that the tile tests run in, and feeds them RTC events.
 * SetUp routes the engine's output callback to the room client; RaiseRtc then sends an event down
 * that path from a second thread, and Join and Leave wait for the room client to act on it.
 * ViewCalls reads back what the engine was asked to do, in the form Bound spells out.
 */
#include "TileTestSupport.h"

#include "LocalVideoView.h"
#include "OBSApp.h"
#include "RoomParticipants.h"

#include <QVBoxLayout>

#include <enginekit/LiveCoreEngine.h>
#include <enginekit/testing/EngineProbe.h>

#include <thread>

TileWindow::TileWindow()
{
	setObjectName("tileWindow");
	videoLayout = new QVBoxLayout(this);
	videoLayout->setContentsMargins(0, 0, 0, 0);
	videoLayout->setSpacing(0);
	hostLayout = new QVBoxLayout;
	hostLayout->setContentsMargins(0, 0, 0, 0);
	videoLayout->addLayout(hostLayout);
	mainView = new LocalVideoView(RoomClient::Instance()->GetLocalUser(), this);
	hostLayout->addWidget(mainView);
}

void TileFixture::SetUp()
{
	RoomStateFixture::SetUp();
	SignIn("teacher");
	LiveCoreEngine::GetEngine()->ResetOutput(&RoomManager::OnRtcOutputCallback, room);
	window = std::make_unique<TileWindow>();
	App()->SetMainWindow(window.get());
	// Drops the calls recorded during setup, so a test's ViewCalls starts empty.
	EngineProbe::ClearCalls();
}

void TileFixture::TearDown()
{
	// The views go first, while the room client and its output callback are still in place.
	window.reset();
	LiveCoreEngine::GetEngine()->ResetOutput(nullptr, nullptr);
	RoomStateFixture::TearDown();
}

SharedUserPtr TileFixture::AddGuest(const std::string &id, const char *userType,
				    const std::string &nick)
{
	SharedUserPtr user = AddUser(id, userType, nick);
	user->SetRtcUid(id);
	return user;
}

void TileFixture::RaiseRtc(int code, const std::string &uid, long long param, bool boolParam)
{
	// Capturing by reference is sound because the join below outlasts the thread's use of the
	// arguments.
	std::thread output([&] {
		calldata_t data;
		calldata_init(&data);
		calldata_set_int(&data, "callback", code);
		calldata_set_string(&data, "uid", uid.c_str());
		if (code == 7)
			calldata_set_int(&data, "param", param);
		else
			calldata_set_bool(&data, "param", boolParam);
		EngineProbe::RaiseOutputEvent(&data);
		calldata_free(&data);
	});
	output.join();
}

bool TileFixture::Join(const std::string &uid)
{
	RaiseRtc(2, uid, 0, false);
	return WaitFor([&] { return Participants().RtcUsers().count(uid) == 1; });
}

bool TileFixture::Leave(const std::string &uid)
{
	RaiseRtc(2, uid, 0, true);
	return WaitFor([&] { return Participants().RtcUsers().count(uid) == 0; });
}

std::vector<std::string> TileFixture::ViewCalls()
{
	std::vector<std::string> calls;
	// A match at position 0 means the call starts with that name; the recorded order is kept.
	for (const std::string &call : EngineProbe::Calls())
		if (call.rfind("SetRemoteUserView", 0) == 0 || call.rfind("SetRemoteStreamType", 0) == 0)
			calls.push_back(call);
	return calls;
}

std::string TileFixture::Bound(QWidget *view, const std::string &uid)
{
	// winId() creates the native window if there is none, and the id changes when that window is
	// replaced, so build this string afresh after a reparent.
	return "SetRemoteUserView(" + std::to_string(view->winId()) + "," + uid + ")";
}
