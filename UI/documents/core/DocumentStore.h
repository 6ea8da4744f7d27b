#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

class DocumentFile;
class EngineEventObserve;
struct DocumentListing;
struct DocumentListReply;
struct json_t;

// The channel's documents as the room client holds them, kept in step with the service:
// uploads, the document list, deletion and the opening of documents with their page
// images. GUI thread only; HTTP completions queue calls to its slots. The room client owns
// one and forwards its document operations to it.
class DocumentStore : public QObject
{
	Q_OBJECT

public:
	using DocumentVisitor = std::function<void(const std::string &fileId,
						   const std::string &fileName,
						   const std::string &docType, bool waitConvert)>;

	explicit DocumentStore(EngineEventObserve *hub, QObject *parent = nullptr);
	~DocumentStore() override;

	// The room the documents belong to: its id (the channel id of the requests) and its
	// live scene (2 opens documents without their full-size images).
	void SetRoom(const std::string &roomId, int liveScene);

	void UploadDocument(const std::string &localPath, const std::string &fileId,
			    const char *docType);
	// autoId, pageId, stepId name a document to open once the list is in; -1 none. While a
	// list is on its way, the next request waits for it and then goes out once.
	void RequestDocumentList(int autoId, int pageId, int stepId);
	// The document leaves the list once the service confirms the deletion; a failure is
	// reported with "OnUpdateListComplete" (DeleteFailed, text) and the document stays.
	void RequestDeleteDoc(const std::string &fileId);
	void OpenLocalDocument(const std::string &fileId);
	void StopPageDownload(const std::string &fileId);
	// The room opened a document: the "data" object with "autoId", "pageId", "step".
	void RecvOpenDocuemt(json_t *data);

	std::shared_ptr<DocumentFile> FindDocument(const std::string &fileId) const;
	void ForEachDocument(const DocumentVisitor &visit) const;
	const std::vector<std::shared_ptr<DocumentFile>> &Documents() const { return documents; }
	// Cancels the store's requests and drops its records.
	void ClearDocuments();

	// The codes of "OnUpdateListComplete" besides 0 (the list is in).
	static const int DeleteFailed = 1;
	// The list's reply was larger than maxListBytes (and not taken).
	static const int ListTooLarge = 3;
	// The largest document-list reply taken, in bytes.
	static constexpr int64_t maxListBytes = 64 * 1024 * 1024;

public slots:
	// The list's reply as text, read on this thread.
	void OnRequestListComplete(bool success, const QString &result, int autoId, int pageId,
				   int stepId);
	// The list as the request's worker read it; result is the reply's text (or the
	// request's failure). Its new documents are announced a few hundred a turn of the
	// event loop; "OnUpdateListComplete" follows the last.
	void TakeDocumentList(bool success, const std::shared_ptr<const DocumentListReply> &reply,
			      const QString &result, int autoId, int pageId, int stepId);
	void OnDeleteComlete(bool success, const QString &result, const QString &fileId);

private:
	// A list being taken: its new documents, in file-id order, and where it stands.
	struct ListTaking {
		std::shared_ptr<const DocumentListReply> reply;
		std::vector<const DocumentListing *> added;
		// The ids of those not taken yet (an upload meanwhile takes its own away).
		std::unordered_set<std::string> waiting;
		size_t next = 0;
		QString result;
		int autoId = -1;
		int pageId = -1;
		int stepId = -1;
	};
	static const size_t documentsPerTurn = 100;

	void MarkConverted(const std::vector<DocumentListing> &remote);
	// The listed documents the store has no record of, in file-id order.
	std::vector<const DocumentListing *> NewListings(const DocumentListReply &reply) const;
	void TakeSomeDocuments();
	void SortDocuments();
	void RemoveVanished(const DocumentListReply &reply);
	void OpenFromList(int autoId, int pageId, int stepId);
	void RemoveRecord(const std::string &fileId);
	std::shared_ptr<DocumentFile> FindByAutoId(int autoId) const;

	uint32_t listTaskId = 0;
	// A list request is on its way; the one asked for meanwhile.
	struct ListWanted {
		int autoId;
		int pageId;
		int stepId;
	};
	bool listInFlight = false;
	std::optional<ListWanted> nextList;
	// Delete requests in flight, by file id: each runs to its answer.
	std::map<std::string, uint32_t> deleteTasks;
	std::vector<std::shared_ptr<DocumentFile>> documents;
	// Their ids, for a look-up without walking them.
	std::unordered_set<std::string> knownIds;
	std::unique_ptr<ListTaking> taking;
	EngineEventObserve *eventHub;
	std::string roomId;
	int liveScene = 0;
};
