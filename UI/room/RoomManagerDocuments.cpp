/*
 * Passes document operations on to the document store and sends the slice messages of the host to
 * the room. The store exists only from the room start on, so each forwarding method tests it first
 * and does nothing, or returns null, without it. RecvOpenDocuemt is the exception, as it can open
 * the whiteboard without a store. The slice senders build a text, stamp it with the live time
 * where the message needs one, and queue it with PushRequest.
 */
#include "DocumentAnnouncement.h"
#include "DocumentFile.h"
#include "DocumentSliceMessages.h"
#include "DocumentStore.h"
#include "EngineEventObserve.h"
#include "JsonAccessors.h"
#include "NullParameter.h"
#include "RoomHelpers.h"
#include "RoomManager.h"
#include "RoomMessageJson.h"
#include "RoomRequestAcks.h"

#include <obs.h>

// The room client's document operations, forwarded to its document store (created by the
// room start), and the document messages it sends to the room. GUI thread.

namespace
{

// Milliseconds of the live by the media core's clock.
uint64_t LiveTimeStamp(const RoomShared &shared)
{
	// The frame time is asked for only while the media core is initialised; otherwise 0 stands in
	// for it.
	const uint64_t now = obs_initialized() ? obs_get_video_frame_time() : 0;
	return SliceTimeStamp(now, shared.liveStartTime);
}

} // namespace

void RoomManager::UploadDocument(std::string localPath, std::string fileId, const char *docType)
{
	if (!IsNullParameter(documents.get(), "UploadDocument", "documents"))
		documents->UploadDocument(localPath, fileId, docType);
}

void RoomManager::RequestDocumentList(int32_t autoId, int32_t pageId, int32_t stepId)
{
	if (!IsNullParameter(documents.get(), "RequestDocumentList", "documents"))
		documents->RequestDocumentList(autoId, pageId, stepId);
}

void RoomManager::OnRequestListComplete(bool success, const QString &result, int autoId,
					int pageId, int stepId)
{
	// The position asked for travels with the reply, so nothing about it has to be remembered here
	// between request and result.
	if (documents)
		documents->OnRequestListComplete(success, result, autoId, pageId, stepId);
}

void RoomManager::RequestDeleteDoc(std::string fileId)
{
	if (!IsNullParameter(documents.get(), "RequestDeleteDoc", "documents"))
		documents->RequestDeleteDoc(fileId);
}

void RoomManager::OpenLocalDocument(std::string fileId)
{
	if (documents)
		documents->OpenLocalDocument(fileId);
}

void RoomManager::StopPageDownload(std::string fileId)
{
	if (documents)
		documents->StopPageDownload(fileId);
}

void RoomManager::RecvOpenDocuemt(json_t *data)
{
	EngineEventObserve *eventHandler = GetEventHandler();
	if (IsNullParameter(eventHandler, "RecvOpenDocuemt"))
		return;
	// The callers log a mistyped position once; it must not read as the blank board.
	if (!data || !IsDocumentPosition(data))
		return;
	// Once the store exists it decides alone how to open the position; the code below serves only
	// the time before.
	if (documents) {
		documents->RecvOpenDocuemt(data);
		return;
	}
	// Before the room start the whiteboard opens all the same; a document needs the list.
	const int32_t autoId = int32_t(JsonGetInt(data, "autoId"));
	// The step is read from the key "step", although the local name is stepId. With autoId 0,
	// pageId 2 and step 1 the whiteboard is announced at page 2, step 1.
	const int32_t pageId = int32_t(JsonGetInt(data, "pageId"));
	const int32_t stepId = int32_t(JsonGetInt(data, "step"));
	if (autoId == 0)
		eventHandler->PostLoadDocument(MakeWhiteboardAnnouncement(pageId, stepId));
	else
		RequestDocumentList(autoId, pageId, stepId);
}

std::shared_ptr<DocumentFile> RoomManager::FindDocument(std::string fileId) const
{
	// A null result means either no store yet or no such document, so callers must test it.
	return documents ? documents->FindDocument(fileId) : nullptr;
}

void RoomManager::ForEachDocument(const DocumentVisitor &callback) const
{
	if (documents)
		documents->ForEachDocument(callback);
}

void RoomManager::ClearDocuments()
{
	if (documents)
		documents->ClearDocuments();
}

void RoomManager::SendSliceControl(const QString &pageMessage)
{
	if (!LiveCoreEngine::GetEngine()->IsActive())
		return;
	bool control = false;
	// StampSliceControlMessage returns the text to send and reports through control whether it is
	// a slice control message. An empty text means there is nothing to send.
	const std::string text = StampSliceControlMessage(pageMessage.toStdString(),
							  LiveTimeStamp(helpers->shared), control);
	if (text.empty())
		return;
	// Only a control message gets an acknowledgement function; anything else goes out with an
	// empty one.
	PushRequest("message", text, control ? RequestAcks::SendSliceControl() : AckFunction());
}

void RoomManager::SendSliceOpen(int autoId, int pageId, int step)
{
	SharedUserPtr user = GetLocalUser();
	// Sent only while the engine is active and the local user's access level is exactly 3. The
	// user is tested for null before its level is read.
	if (!LiveCoreEngine::GetEngine()->IsActive() || !user || user->UserAccessLevel() != 3)
		return;
	const RoomShared &s = helpers->shared;
	const std::string text =
	    MakeSliceOpenMessage(s.loginData.channelId, s.sessionId, user->UserUniqueId(), autoId,
				 pageId, step, LiveTimeStamp(s));
	blog(LOG_INFO, "[Socket.io]:OnSliceOpen:%s", text.c_str());
	PushRequest("message", text, RequestAcks::SendSliceOpen());
}

// Unlike SendSliceOpen, this depends on neither the engine state nor the user's access level, and
// the message is built without a time stamp.
void RoomManager::SendSliceStart(int autoId, int pageId, int step)
{
	JsonRef message(MakeSliceStartObject(autoId, pageId, step));
	const std::string text = DumpRoomJson(message.get());
	blog(LOG_INFO, "[Socket.io]:OnSliceStart:%s", text.c_str());
	PushRequest("message", text, RequestAcks::SendSliceStart());
}
