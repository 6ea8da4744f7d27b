/*
 * Builds the room-wide JSON messages and the HTTP requests that end a class, and takes in HTTP
 * replies. Messages are assembled from the login data and the local user, dumped to text and
 * handed to PushRequest with an acknowledgement handler; EmitNow is the way round that queue.
 * Ending a class starts a rights reset, the finish message and a stream-end request, none of which
 * waits for the others.
 */
#include "RoomManager.h"
#include "EngineEventObserve.h"
#include "HttpManager.h"
#include "HttpTask.h"
#include "JsonAccessors.h"
#include "RoomHttpCompletions.h"
#include "RoomMessageJson.h"
#include "RoomRequestAcks.h"
#include "SignedRequests.h"

#include <obs.h>
#include <sio/client.h>

// Commands to the whole room, the end of a class, the reset of all rights and the
// document status reply. GUI thread.

namespace {

const char clientVersion[] = "4.3.1";

// The length is passed so that text with embedded zero bytes is kept whole. jansson refuses text
// that is not valid UTF-8, and the key is then missing from the object.
void SetText(json_t *object, const char *key, const std::string &value)
{
	json_object_set_new(object, key, json_stringn(value.data(), value.size()));
}

// Takes over the caller's reference: the object must not be used after this call.
std::string DumpAndRelease(json_t *object)
{
	std::string text = DumpRoomJson(object);
	json_decref(object);
	return text;
}

} // namespace

void RoomManager::MuteRoomVideoAudio(int mode, bool mute)
{
	if (!eventHandler) {
		blog(LOG_DEBUG, "%s: Null '%s' parameter", "MuteRoomVideoAudio", "eventHandler");
		return;
	}
	json_t *msg = json_object();
	SetText(msg, "EVENT", "MUTE_USER_MEDIA");
	SetText(msg, "type", "audio");
	json_object_set_new(msg, "mute", json_boolean(mute));
	SetText(msg, "roomId", loginData.channelId);
	json_object_set_new(msg, "emitMode", json_integer(0));
	PushRequest("message", DumpAndRelease(msg),
		    RequestAcks::MuteRoomVideoAudio(this, mode, mute));
}

void RoomManager::SendOpenMicrophone(int type, bool open, bool acknowledged)
{
	if (!localUser || localUser->GetUserRole() != RoleMaster)
		return;
	// CloseConnect later reads this value and passes on whether it is 1, so it is stored before
	// either way of sending.
	connectMediaType = type;
	json_t *msg = json_object();
	SetText(msg, "EVENT", "OPEN_MICROPHONE");
	SetText(msg, "roomId", loginData.channelId);
	SetText(msg, "teacherId", localUser->GetRtcUid());
	SetText(msg, "type", type == 1 ? "video" : "audio");
	SetText(msg, "status", open ? "open" : "close");
	std::string payload = DumpAndRelease(msg);
	// Without an acknowledgement the message skips the queue, so it is lost if there is no
	// connection at this moment.
	if (!acknowledged) {
		EmitNow("message", payload);
		return;
	}
	PushRequest("message", payload, RequestAcks::SendOpenMicrophone(this, open));
}

// Beside the queue: goes out on the current connection or not at all.
void RoomManager::EmitNow(const std::string &name, const std::string &data)
{
	// Held over both the check and the emit, so no code that takes clientMutex can replace the
	// client in between.
	std::lock_guard<std::mutex> lock(clientMutex);
	if (!socketClient || !connected.load()) {
		blog(LOG_INFO, "[Socket.io]:not connected, %s dropped-%s", name.c_str(),
		     data.c_str());
		return;
	}
	socketClient->socket("")->emit(name, sio::message::list(data));
}

void RoomManager::SendVideoPptPosition(int status)
{
	if (!localUser || localUser->UserAccessLevel() != 3)
		return;
	json_t *msg = json_object();
	SetText(msg, "EVENT", "changeVideoAndPPTPosition");
	SetText(msg, "roomId", loginData.channelId);
	json_object_set_new(msg, "status", json_integer(status));
	json_object_set_new(msg, "emitMode", json_integer(1));
	PushRequest("message", DumpAndRelease(msg), RequestAcks::SendVideoPptPosition(status));
}

void RoomManager::SendFinishClass()
{
	json_t *msg = json_object();
	SetText(msg, "roomId", loginData.channelId);
	SetText(msg, "channelId", loginData.account);
	SetText(msg, "userId", localUser ? localUser->UserUniqueId() : std::string());
	SetText(msg, "EVENT", "finishClass");
	SetText(msg, "version", clientVersion);
	PushRequest("message", DumpAndRelease(msg), RequestAcks::SendFinishClass());
}

void RoomManager::FinishClass()
{
	if (!localUser || localUser->GetUserRole() != RoleMaster)
		return;
	ResetAccess();
	SendFinishClass();
	NotifyStreamEnd();
}

void RoomManager::NotifyStreamEnd()
{
	HttpManager *http = HttpManager::Instance();
	// RemoveTask returns false while the earlier request still runs, so a second call in that time
	// sends nothing instead of overlapping it.
	if (!http->RemoveTask(liveStatusEndTask, false))
		return;
	std::string url = MakeLiveStatusEndUrl(loginData.account, loginData.stream, clientVersion);
	liveStatusEndTask = http->AddTask(new HttpTask(url, HttpMethod::Get),
					  LiveStatusEndCompletion, this);
}

// A form body sent with the JSON method: the one header line keeps the JSON content type
// from being sent.
void RoomManager::ResetAccess()
{
	HttpManager *http = HttpManager::Instance();
	if (!http->RemoveTask(resetAccessTask, false))
		return;
	std::string body;
	// Fills body as well as returning the URL, so it has to run before the body is given to the
	// task.
	std::string url = MakeDeletePermissionUrl(loginData.chatApiDomain, loginData.channelId, body);
	auto *task = new HttpTask(url, HttpMethod::PostJson);
	task->body = body;
	task->headers = {"Content-Type:application/x-www-form-urlencoded;charset=UTF-8"};
	resetAccessTask = http->AddTask(task, ResetAccessCompletion, this);
}

void RoomManager::OnResetAccessComplete(bool success, const QString &result)
{
	std::string text = result.toStdString();
	json_t *root = success ? ParseRoomText(text) : nullptr;
	// An object without a code reads as 0 and counts as refused; a reply that is not a JSON object
	// leaves root null and does not.
	bool refused = root && JsonGetInt(root, "code") != 200;
	json_decref(root);
	if (!success || refused)
		blog(LOG_WARNING, "reset access faild:%s", text.c_str());
}

void RoomManager::OnQueryDocStatusComplete(bool success, const QString &result)
{
	std::string text = result.toStdString();
	blog(LOG_DEBUG, "OnQueryDocStatusComplete-%s", text.c_str());
	json_t *root = success ? ParseRoomText(text) : nullptr;
	if (!success || (root && JsonGetInt(root, "code") != 200)) {
		blog(LOG_INFO, "query doc status failed-%s", text.c_str());
		json_decref(root);
		return;
	}
	if (!root)
		return;
	json_t *data = json_object_get(root, "data");
	json_t *document = json_is_object(data) ? json_object_get(data, "data") : nullptr;
	// Everything is checked before anything is stored, so a malformed reply leaves sessionId and
	// liveDuration as they were. Both levels may be absent:
	// {"code":200,"data":{"pptAndVedioPosition":1}} passes with document null, skips the document
	// block and still posts view 1 and the data text.
	if (data && (!json_is_object(data) || !IsDocumentPosition(document) ||
		     !JsonStringOrMissing(document, "sessionId") ||
		     !JsonIntegerOrMissing(document, "duration") ||
		     !JsonIntegerOrMissing(data, "pptAndVedioPosition"))) {
		LogIgnoredRoomText("document status", text);
		json_decref(root);
		return;
	}
	if (json_t *document = JsonGetObject(data, "data")) {
		std::string session = JsonGetString(document, "sessionId");
		// The master keeps its own session id; others take over the one in the reply.
		if (!localUser || localUser->GetUserRole() != RoleMaster)
			sessionId = session;
		liveDuration = int32_t(JsonGetInt(document, "duration"));
		RecvOpenDocuemt(document);
	}
	if (data && eventHandler) {
		eventHandler->PostRoomCenterView(int(JsonGetInt(data, "pptAndVedioPosition")));
		eventHandler->PostRecvDocSockMsg(DumpRoomJson(data));
	}
	// data and document are borrowed from root, so it is released only after their last use.
	json_decref(root);
}
