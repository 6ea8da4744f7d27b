#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class DocumentFile;
class EngineEventObserve;
struct DocumentListing;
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
	// autoId, pageId, stepId name a document to open once the list is in; -1 none.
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

	static const int DeleteFailed = 1;

public slots:
	void OnRequestListComplete(bool success, const QString &result, int autoId, int pageId,
				   int stepId);
	void OnDeleteComlete(bool success, const QString &result, const QString &fileId);

private:
	void MarkConverted(const std::vector<DocumentListing> &remote);
	void AddNew(const std::vector<DocumentListing> &remote);
	void RemoveVanished(const std::vector<DocumentListing> &remote);
	void OpenFromList(int autoId, int pageId, int stepId);
	void RemoveRecord(const std::string &fileId);
	std::shared_ptr<DocumentFile> FindByAutoId(int autoId) const;

	uint32_t listTaskId = 0;
	// Delete requests in flight, by file id: each runs to its answer.
	std::map<std::string, uint32_t> deleteTasks;
	std::vector<std::shared_ptr<DocumentFile>> documents;
	EngineEventObserve *eventHub;
	std::string roomId;
	int liveScene = 0;
};
