#include "RoomManager.h"
#include "DocumentList.h"
#include "EngineEventObserve.h"
#include "HttpManager.h"
#include "HttpTask.h"
#include "JsonAccessors.h"
#include "RoomHttpCompletions.h"
#include "RoomMessageJson.h"
#include "SignedRequests.h"

#include <obs.h>

void RoomManager::RequestDocumentList(int32_t autoId, int32_t pageId, int32_t stepId)
{
	if (!documents) {
		blog(LOG_DEBUG, "%s: Null '%s' parameter", "RequestDocumentList", "documents");
		return;
	}
	HttpManager *http = HttpManager::Instance();
	http->RemoveTask(documents->listTask, true);
	auto *request = new DocumentListRequest{this, autoId, pageId, stepId};
	std::string url = MakeDocumentListUrl(loginData.channelId);
	documents->listTask =
	    http->AddTask(new HttpTask(url, HttpMethod::Get), DocumentListCompletion, request);
}

void RoomManager::ClearDocuments(DocumentList *list)
{
	HttpManager *http = HttpManager::Instance();
	http->RemoveTask(list->listTask, true);
	http->RemoveTask(list->deleteTask, true);
	list->listTask = list->deleteTask = 0;
	list->files.clear();
}

void RoomManager::RecvOpenDocuemt(json_t *data)
{
	if (!eventHandler) {
		blog(LOG_DEBUG, "%s: Null '%s' parameter", "RecvOpenDocuemt", "eventHandler");
		return;
	}
	// The callers log a mistyped position once; it must not read as the blank board.
	if (!data || !IsDocumentPosition(data))
		return;
	int32_t autoId = int32_t(JsonGetInt(data, "autoId"));
	int32_t pageId = int32_t(JsonGetInt(data, "pageId"));
	int32_t stepId = int32_t(JsonGetInt(data, "step"));

	if (autoId == 0) {
		json_t *content = json_object();
		json_object_set_new(content, "autoId", json_integer(0));
		json_object_set_new(content, "pageId", json_integer(pageId));
		json_object_set_new(content, "stepId", json_integer(stepId));
		json_object_set_new(content, "master", json_false());
		char *text = json_dumps(content, JSON_PRESERVE_ORDER | JSON_COMPACT);
		eventHandler->PostLoadDocument(text ? text : "");
		free(text);
		json_decref(content);
		return;
	}
	DocumentFile *known = documents ? documents->Find(autoId) : nullptr;
	if (known) {
		known->SetPosition(pageId, stepId);
		known->PreparePageFolder();
		return;
	}
	RequestDocumentList(autoId, pageId, stepId);
}

void RoomManager::OnRequestListComplete(bool success, const QString &result, int autoId, int pageId,
					int stepId)
{
	if (!success) {
		blog(LOG_INFO, "[document]:document list failed-%s", result.toUtf8().constData());
		return;
	}
	if (eventHandler)
		eventHandler->PostUpdateListComplete(0, result.toStdString());
}
