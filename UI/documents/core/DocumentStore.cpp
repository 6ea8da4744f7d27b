#include "DocumentStore.h"
#include "ThreadCalls.h"

#include "DocumentAnnouncement.h"
#include "DocumentFile.h"
#include "DocumentListing.h"
#include "EngineEventObserve.h"
#include "HttpManager.h"
#include "HttpTask.h"
#include "JsonAccessors.h"
#include "JsonRef.h"
#include "NullParameter.h"
#include "SignedRequests.h"

#include <QMetaObject>

#include <obs.h>

#include <algorithm>
#include <set>

namespace
{

const int kLiveScenePpt = 2;

struct ListRequest {
	DocumentStore *receiver;
	int autoId;
	int pageId;
	int stepId;
};

struct DeleteRequest {
	DocumentStore *receiver;
	std::string fileId;
};

// The HTTP workers: hand the result to the store's slot and free the request record.
void ListCompletion(bool ok, std::string text, void *user)
{
	std::unique_ptr<ListRequest> request(static_cast<ListRequest *>(user));
	DocumentStore *store = request->receiver;
	const QString result = QString::fromStdString(text);
	const int autoId = request->autoId, pageId = request->pageId, stepId = request->stepId;
	CallLater(store, [store, ok, result, autoId, pageId, stepId] {
		store->OnRequestListComplete(ok, result, autoId, pageId, stepId);
	});
}

void DeleteCompletion(bool ok, std::string text, void *user)
{
	std::unique_ptr<DeleteRequest> request(static_cast<DeleteRequest *>(user));
	DocumentStore *store = request->receiver;
	const QString result = QString::fromStdString(text);
	const QString fileId = QString::fromStdString(request->fileId);
	CallLater(store, [store, ok, result, fileId] { store->OnDeleteComlete(ok, result, fileId); });
}

} // namespace

DocumentStore::DocumentStore(EngineEventObserve *hub, QObject *parent)
    : QObject(parent), eventHub(hub)
{
}

DocumentStore::~DocumentStore()
{
	ClearDocuments();
}

void DocumentStore::SetRoom(const std::string &id, int scene)
{
	roomId = id;
	liveScene = scene;
}

void DocumentStore::UploadDocument(const std::string &localPath, const std::string &fileId,
				   const char *docType)
{
	const std::string url = MakeUploadTokenUrl(localPath, roomId, fileId, docType);
	std::shared_ptr<DocumentFile> document = FindDocument(fileId);
	if (!document) {
		document = std::make_shared<DocumentFile>();
		documents.insert(documents.begin(), document);
	}
	document->StartUpload(fileId, url, localPath, docType);
}

void DocumentStore::RequestDocumentList(int autoId, int pageId, int stepId)
{
	HttpManager *http = HttpManager::Instance();
	http->RemoveTask(listTaskId, true);
	auto *request = new ListRequest{this, autoId, pageId, stepId};
	auto *task = new HttpTask(MakeDocumentListUrl(roomId), HttpMethod::Get);
	task->attempts = 1;
	listTaskId = http->AddTask(task, ListCompletion, request);
}

void DocumentStore::OnRequestListComplete(bool success, const QString &result, int autoId,
					  int pageId, int stepId)
{
	if (IsNullParameter(eventHub, "OnRequestListComplete"))
		return;
	const std::string text = result.toStdString();
	if (!success) {
		blog(LOG_INFO, "[document]:request document list failed-%s", text.c_str());
		return;
	}
	JsonRef root = JsonRef::Load(text);
	if (!root)
		return;
	const std::string status = JsonGetString(root.get(), "status");
	if (status != "success") {
		blog(LOG_INFO, "[document]:request document list failed-%s", status.c_str());
		return;
	}
	const std::vector<DocumentListing> remote = ParseDocumentList(root.get());
	MarkConverted(remote);
	AddNew(remote);
	RemoveVanished(remote);
	eventHub->PostUpdateListComplete(0, text);
	if (autoId != -1)
		OpenFromList(autoId, pageId, stepId);
}

// A document this client first listed while it was converting takes its pages from the
// list once converted, so opening it shows them; it is reported converted once.
void DocumentStore::MarkConverted(const std::vector<DocumentListing> &remote)
{
	for (const DocumentListing &listed : remote) {
		if (listed.waitConvert)
			continue;
		for (const auto &document : documents) {
			if (document->AutoId() != listed.autoId || !document->WaitConvert() ||
			    document->IsUploadRunning())
				continue;
			document->SetConverted(listed);
			eventHub->PostTranfromComplete(listed.fileId, DocumentFile::Converted, "");
		}
	}
}

void DocumentStore::AddNew(const std::vector<DocumentListing> &remote)
{
	std::set<std::string> known;
	for (const auto &document : documents)
		known.insert(document->FileId());
	std::vector<const DocumentListing *> added;
	for (const DocumentListing &listed : remote) {
		if (!known.count(listed.fileId))
			added.push_back(&listed);
	}
	std::stable_sort(added.begin(), added.end(),
			 [](const DocumentListing *a, const DocumentListing *b) {
				 return a->fileId < b->fileId;
			 });
	auto byFileId = [](const std::shared_ptr<DocumentFile> &a,
			   const std::shared_ptr<DocumentFile> &b) { return a->FileId() < b->FileId(); };
	std::stable_sort(documents.begin(), documents.end(), byFileId);
	for (const DocumentListing *listed : added) {
		auto document = std::make_shared<DocumentFile>();
		document->SetListing(*listed);
		documents.push_back(document);
		known.insert(listed->fileId);
		eventHub->PostAddDocument(listed->fileName, listed->fileId, listed->docType,
					  listed->waitConvert);
	}
	std::stable_sort(documents.begin(), documents.end(), byFileId);
}

// A document that left the list goes, unless one of its workers still runs.
void DocumentStore::RemoveVanished(const std::vector<DocumentListing> &remote)
{
	std::set<std::string> listed;
	for (const DocumentListing &document : remote)
		listed.insert(document.fileId);
	for (auto it = documents.begin(); it != documents.end();) {
		const std::string id = (*it)->FileId();
		if (listed.count(id) || (*it)->IsUploadRunning() || (*it)->IsPageDownloadRunning()) {
			++it;
			continue;
		}
		eventHub->PostRemoveDocument(id);
		it = documents.erase(it);
	}
}

void DocumentStore::OpenFromList(int autoId, int pageId, int stepId)
{
	std::shared_ptr<DocumentFile> document = FindByAutoId(autoId);
	if (!document)
		return;
	document->SetOpenPosition(pageId, stepId);
	document->StartPageDownload(false);
}

void DocumentStore::RequestDeleteDoc(const std::string &fileId)
{
	if (IsNullParameter(eventHub, "RequestDeleteDoc") || deleteTasks.count(fileId))
		return;
	auto *task = new HttpTask(MakeDeleteDocumentUrl(roomId, fileId), HttpMethod::Delete);
	task->attempts = 1;
	deleteTasks[fileId] = HttpManager::Instance()->AddTask(task, DeleteCompletion,
							       new DeleteRequest{this, fileId});
}

void DocumentStore::OnDeleteComlete(bool success, const QString &result, const QString &file)
{
	const std::string fileId = file.toStdString();
	auto task = deleteTasks.find(fileId);
	if (task != deleteTasks.end()) {
		HttpManager::Instance()->RemoveTask(task->second, false);
		deleteTasks.erase(task);
	}
	const std::string text = result.toStdString();
	JsonRef root = success ? JsonRef::Load(text) : JsonRef();
	if (success && !root)
		blog(LOG_ERROR, "[Document]: parse remote document json fail");
	if (root && std::string(JsonGetString(root.get(), "status")) == "success") {
		RemoveRecord(fileId);
		return;
	}
	blog(LOG_WARNING, "[document]:delete document %s failed-%s", fileId.c_str(), text.c_str());
	if (eventHub)
		eventHub->PostUpdateListComplete(DeleteFailed, text);
}

void DocumentStore::RemoveRecord(const std::string &fileId)
{
	for (auto it = documents.begin(); it != documents.end(); ++it) {
		if ((*it)->FileId() != fileId)
			continue;
		std::shared_ptr<DocumentFile> document = *it;
		document->StopPageDownload();
		documents.erase(it);
		if (eventHub)
			eventHub->PostRemoveDocument(fileId);
		return;
	}
}

void DocumentStore::OpenLocalDocument(const std::string &fileId)
{
	if (std::shared_ptr<DocumentFile> document = FindDocument(fileId))
		document->StartPageDownload(liveScene != kLiveScenePpt);
}

void DocumentStore::StopPageDownload(const std::string &fileId)
{
	if (std::shared_ptr<DocumentFile> document = FindDocument(fileId))
		document->StopPageDownload();
}

void DocumentStore::RecvOpenDocuemt(json_t *data)
{
	if (IsNullParameter(eventHub, "RecvOpenDocuemt") || !data)
		return;
	const int autoId = int(JsonGetInt(data, "autoId"));
	const int pageId = int(JsonGetInt(data, "pageId"));
	const int stepId = int(JsonGetInt(data, "step"));
	if (autoId == 0) {
		eventHub->PostLoadDocument(MakeWhiteboardAnnouncement(pageId, stepId));
		return;
	}
	std::shared_ptr<DocumentFile> document = FindByAutoId(autoId);
	// A document still converting here may be converted at the service by now: the list
	// tells, and opens it with its pages.
	if (document && !document->WaitConvert()) {
		document->SetOpenPosition(pageId, stepId);
		document->StartPageDownload(false);
		return;
	}
	RequestDocumentList(autoId, pageId, stepId);
}

std::shared_ptr<DocumentFile> DocumentStore::FindDocument(const std::string &fileId) const
{
	for (const auto &document : documents) {
		if (document->FileId() == fileId)
			return document;
	}
	return nullptr;
}

std::shared_ptr<DocumentFile> DocumentStore::FindByAutoId(int autoId) const
{
	for (const auto &document : documents) {
		if (document->AutoId() == autoId)
			return document;
	}
	return nullptr;
}

void DocumentStore::ForEachDocument(const DocumentVisitor &visit) const
{
	for (const auto &document : documents)
		visit(document->FileId(), document->FileName(), document->DocType(),
		      document->WaitConvert());
}

void DocumentStore::ClearDocuments()
{
	HttpManager *http = HttpManager::Instance();
	http->RemoveTask(listTaskId, true);
	listTaskId = 0;
	for (const auto &task : deleteTasks)
		http->RemoveTask(task.second, true);
	deleteTasks.clear();
	documents.clear();
}
