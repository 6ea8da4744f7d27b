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
#include <unordered_set>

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
	// Read here: a long list holds up no window.
	auto reply = std::make_shared<DocumentListReply>();
	if (ok)
		*reply = ReadDocumentListReply(text);
	const QString result = QString::fromStdString(text);
	const int autoId = request->autoId, pageId = request->pageId, stepId = request->stepId;
	CallLater(store, [store, ok, reply, result, autoId, pageId, stepId] {
		store->TakeDocumentList(ok, reply, result, autoId, pageId, stepId);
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
	if (taking)
		taking->waiting.erase(fileId);
	std::shared_ptr<DocumentFile> document = FindDocument(fileId);
	if (!document) {
		document = std::make_shared<DocumentFile>();
		documents.insert(documents.begin(), document);
		knownIds.insert(fileId);
	}
	document->StartUpload(fileId, url, localPath, docType);
}

void DocumentStore::RequestDocumentList(int autoId, int pageId, int stepId)
{
	// One list at a time: its reply is read on its worker, which the window would wait
	// for if it were called off. A request meanwhile goes out once that one is taken;
	// the document to open is kept.
	if (listInFlight) {
		const bool opens = autoId != -1 || !nextList;
		nextList = opens ? ListWanted{autoId, pageId, stepId} : *nextList;
		return;
	}
	HttpManager *http = HttpManager::Instance();
	http->RemoveTask(listTaskId, true);
	listInFlight = true;
	auto *request = new ListRequest{this, autoId, pageId, stepId};
	auto *task = new HttpTask(MakeDocumentListUrl(roomId), HttpMethod::Get);
	task->attempts = 1;
	task->maxDownloadBytes = maxListBytes;
	listTaskId = http->AddTask(task, ListCompletion, request);
}

void DocumentStore::OnRequestListComplete(bool success, const QString &result, int autoId,
					  int pageId, int stepId)
{
	auto reply = std::make_shared<DocumentListReply>();
	if (success)
		*reply = ReadDocumentListReply(result.toStdString());
	TakeDocumentList(success, reply, result, autoId, pageId, stepId);
}

void DocumentStore::TakeDocumentList(bool success,
				     const std::shared_ptr<const DocumentListReply> &reply,
				     const QString &result, int autoId, int pageId, int stepId)
{
	listInFlight = false;
	if (IsNullParameter(eventHub, "OnRequestListComplete") || !reply)
		return;
	// Asked for while this one was on its way.
	struct AskAgain {
		DocumentStore *store;
		~AskAgain()
		{
			if (!store->nextList)
				return;
			const ListWanted next = *store->nextList;
			store->nextList.reset();
			store->RequestDocumentList(next.autoId, next.pageId, next.stepId);
		}
	} askAgain{this};
	// A list that failed changes nothing and tells nothing, but one too large to take: the
	// host hears why the documents do not come.
	if (!success) {
		const std::string text = result.toStdString();
		blog(LOG_INFO, "[document]:request document list failed-%s", text.c_str());
		if (text.find("(larger than ") != std::string::npos)
			eventHub->PostUpdateListReply(ListTooLarge, result);
		return;
	}
	if (!reply->usable) {
		blog(LOG_INFO, "[document]:request document list failed-%s", reply->problem.c_str());
		return;
	}
	MarkConverted(reply->documents);
	RemoveVanished(*reply);
	// The new documents join a few hundred a turn of the event loop, so a list of any
	// length holds up no window; a list still being taken gives way to this newer one.
	taking = std::make_unique<ListTaking>();
	taking->reply = reply;
	taking->added = NewListings(*reply);
	for (const DocumentListing *listed : taking->added)
		taking->waiting.insert(listed->fileId);
	taking->result = result;
	taking->autoId = autoId;
	taking->pageId = pageId;
	taking->stepId = stepId;
	TakeSomeDocuments();
}

void DocumentStore::TakeSomeDocuments()
{
	if (!taking)
		return;
	ListTaking &list = *taking;
	const size_t end = std::min(list.next + documentsPerTurn, list.added.size());
	for (; list.next < end; ++list.next) {
		const DocumentListing *listed = list.added[list.next];
		// Uploaded here meanwhile: the upload's record is the document's.
		if (!list.waiting.erase(listed->fileId))
			continue;
		auto document = std::make_shared<DocumentFile>();
		document->SetListing(*listed);
		documents.push_back(document);
		knownIds.insert(listed->fileId);
		eventHub->PostAddDocument(listed->fileName, listed->fileId, listed->docType,
					  listed->waitConvert);
	}
	if (list.next < list.added.size()) {
		CallLater(this, [this] { TakeSomeDocuments(); });
		return;
	}
	const std::unique_ptr<ListTaking> done = std::move(taking);
	SortDocuments();
	eventHub->PostUpdateListReply(0, done->result);
	if (done->autoId != -1)
		OpenFromList(done->autoId, done->pageId, done->stepId);
}

// A document this client first listed while it was converting takes its pages from the
// list once converted, so opening it shows them; it is reported converted once.
void DocumentStore::MarkConverted(const std::vector<DocumentListing> &remote)
{
	// The documents that wait for their conversion, found by autoId: a long list is not
	// walked once for each of its documents.
	std::multimap<int, DocumentFile *> waiting;
	for (const auto &document : documents) {
		if (document->WaitConvert() && !document->IsUploadRunning())
			waiting.emplace(document->AutoId(), document.get());
	}
	if (waiting.empty())
		return;
	for (const DocumentListing &listed : remote) {
		if (listed.waitConvert)
			continue;
		auto range = waiting.equal_range(listed.autoId);
		for (auto it = range.first; it != range.second; ++it) {
			if (!it->second->WaitConvert())
				continue;
			it->second->SetConverted(listed);
			eventHub->PostTranfromComplete(listed.fileId, DocumentFile::Converted, "");
		}
	}
}

std::vector<const DocumentListing *> DocumentStore::NewListings(const DocumentListReply &reply) const
{
	// A document listed twice is taken once.
	const bool repeats = reply.ids.size() < reply.documents.size();
	std::unordered_set<std::string> taken;
	std::vector<const DocumentListing *> added;
	for (const DocumentListing &listed : reply.documents) {
		if (knownIds.count(listed.fileId) || (repeats && !taken.insert(listed.fileId).second))
			continue;
		added.push_back(&listed);
	}
	std::stable_sort(added.begin(), added.end(),
			 [](const DocumentListing *a, const DocumentListing *b) {
				 return a->fileId < b->fileId;
			 });
	return added;
}

// The records in file-id order, each id read once: a long list is sorted by its keys, not
// by a lock and a copy per comparison.
void DocumentStore::SortDocuments()
{
	std::vector<std::pair<std::string, std::shared_ptr<DocumentFile>>> ordered;
	ordered.reserve(documents.size());
	for (auto &document : documents)
		ordered.emplace_back(document->FileId(), std::move(document));
	std::stable_sort(ordered.begin(), ordered.end(),
			 [](const auto &a, const auto &b) { return a.first < b.first; });
	documents.clear();
	for (auto &entry : ordered)
		documents.push_back(std::move(entry.second));
}

// A document that left the list goes, unless one of its workers still runs.
void DocumentStore::RemoveVanished(const DocumentListReply &reply)
{
	std::vector<std::shared_ptr<DocumentFile>> kept;
	kept.reserve(documents.size());
	for (auto &document : documents) {
		const std::string id = document->FileId();
		if (reply.ids.count(id) || document->IsUploadRunning() ||
		    document->IsPageDownloadRunning()) {
			kept.push_back(std::move(document));
			continue;
		}
		knownIds.erase(id);
		eventHub->PostRemoveDocument(id);
	}
	documents.swap(kept);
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
		knownIds.erase(fileId);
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
	listInFlight = false;
	nextList.reset();
	taking.reset();
	documents.clear();
	knownIds.clear();
}
