#include "RoomManager.h"
#include "HttpManager.h"
#include "HttpTask.h"
#include "RoomHttpCompletions.h"
#include "SignedRequests.h"

#include <obs.h>

namespace
{

// Ticks since the program started; never reset, also not by a new room client.
int32_t updateTick = 0;

} // namespace

int32_t RoomManager::GetUpdateTick()
{
	return updateTick;
}

void RoomManager::OnUpdateUsersStatus()
{
	updateTick += 1;
	HttpManager *http = HttpManager::Instance();

	// A request of a kind still running means that kind sends nothing on this tick.
	if (updateTick % 20 == 0 && http->RemoveTask(usersListTask, false)) {
		std::string url =
		    MakeListUsersUrl(loginData.chatApiDomain, loginData.channelId, sessionId, 1,
				     200, loginData.isTransmitChannel, true);
		usersListTask =
		    http->AddTask(new HttpTask(url, HttpMethod::Get), UsersListCompletion, this);
	}

	if (updateTick % 7200 == 0)
		RequestRtcToken("OnUpdateRTCToken");

	bool rtcGuest = LiveCoreEngine::GetEngine()->GetOutputMode() == OutputModeRTC &&
			localUser && localUser->GetUserRole() != RoleMaster;
	if (rtcGuest && updateTick % 5 == 0 && http->RemoveTask(streamQueryTask, false)) {
		std::string url = MakeLiveStatusQueryUrl(loginData.currentStream);
		streamQueryTask =
		    http->AddTask(new HttpTask(url, HttpMethod::Get), StreamQueryCompletion, this);
	}
}

void RoomManager::OnQueryStreamComplete(bool success, const QString &result)
{
	if (!success)
		blog(LOG_INFO, "[Socket.IO]:live status query failed-%s",
		     result.toUtf8().constData());
}
