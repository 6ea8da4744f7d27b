/*
 * Builds the player page's address and the message texts by passing room state to free functions;
 * nothing in the room is changed. The user's details come through GetLocalUser, while the session
 * and channel values are read from helpers->shared, so helpers must be set before the slice and
 * session messages are made. MakeSliceStartMessage is the text form of MakeSliceStartObject.
 */
#include "DocumentSliceMessages.h"
#include "JsonRef.h"
#include "PlayerMessages.h"
#include "RoomHelpers.h"
#include "RoomManager.h"
#include "ServiceEndpoints.h"
#include "UpdateCheck.h"

#include <enginekit/EngineHelpers.h>

// The document player page's address and the messages the document view hands the page,
// made from the local user and the room's login data. GUI thread.

std::string RoomManager::GetPptPlayerUrl() const
{
	SharedUserPtr user = GetLocalUser();
	return MakePlayerPageUrl(ServiceEndpoints::Current().playerHost,
				 user ? user->GetUserRole() : 0, ClientVersion,
				 GetCurrentTimestampMS());
}

std::string RoomManager::MakeChangeUserMessage() const
{
	SharedUserPtr user = GetLocalUser();
	// Without a local user the message is still made, with four empty texts, so the caller needs
	// no special case.
	if (!user)
		return MakeChangeUserText("", "", "", "");
	return MakeChangeUserText(user->GetUserType(), user->UserActor(), user->UserNickName(),
				  user->UserUniqueId());
}

std::string RoomManager::MakeAllowPaintMessage(bool allowed) const
{
	return MakeAllowPaintText(allowed);
}

std::string RoomManager::MakeAllowSpeakerMessage(bool allowed) const
{
	return MakeAllowSpeakerText(allowed);
}

std::string RoomManager::MakeChangePPTMessage(int autoId, int index, int step) const
{
	return MakeChangePPTText(autoId, index, step);
}

std::string RoomManager::MakeChangeSlideMessage(int index) const
{
	return MakeChangeSlideText(index);
}

// The caller has to release the object returned; MakeSliceStartMessage leaves that to JsonRef.
json_t *RoomManager::MakeSliceStartObject(int autoId, int pageId, int step) const
{
	const RoomShared &s = helpers->shared;
	// The leading :: picks the free function; without it the name would resolve to this method,
	// which takes other arguments.
	return ::MakeSliceStartObject(s.loginData.channelId, s.sessionId, s.loginData.stream,
				      s.localUser ? s.localUser->UserUniqueId() : std::string(),
				      autoId, pageId, step);
}

std::string RoomManager::MakeSliceStartMessage(int autoId, int pageId, int step) const
{
	JsonRef object(MakeSliceStartObject(autoId, pageId, step));
	return MakeSliceStartText(object.get());
}

std::string RoomManager::MakeSetSessionIdMessage() const
{
	return MakeSetSessionIdText(helpers->shared.sessionId);
}

std::string RoomManager::MakeZoomPPTMessage(const std::string &type) const
{
	return MakeZoomPPTText(type);
}
