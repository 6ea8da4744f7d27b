#pragma once

#include "DocumentAnnouncement.h"
#include "DocumentListing.h"
#include "WorkerStop.h"

#include <QObject>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class EngineEventObserve;
namespace AlibabaCloud
{
namespace OSS
{
class OssClient;
}
} // namespace AlibabaCloud

// One document of the channel: a file of the host's carried through upload and
// conversion, or a document of the channel's list, opened with its page images. Held by
// std::shared_ptr; made, changed and destroyed on the GUI thread. Its two workers (the
// upload, which then polls the conversion, and the page download) get a plain pointer to
// it: the destructor stops and joins them, waking their waits and cancelling their
// requests, so it never waits for the network. Results reach the widgets as hub events.
class DocumentFile : public QObject
{
public:
	DocumentFile();
	~DocumentFile() override;

	// Upload codes ("OnUploadComplete"): 0 uploaded or already there, 2 token request
	// failed, 3 token reply not JSON, 4 refused ("status" not "success"), 6 storage upload
	// failed. Conversion codes ("OnTranfromComplete"): 0 converted, 7 converting, 8 failed.
	enum UploadCode { UploadOk = 0, TokenFailed = 2, TokenNotJson = 3, TokenRefused = 4,
			  StorageFailed = 6 };
	enum ConvertCode { Converted = 0, Converting = 7, ConvertFailed = 8 };

	// GUI thread. An earlier upload worker of this record is stopped first.
	void StartUpload(const std::string &fileId, const std::string &tokenUrl,
			 const std::string &localPath, const char *docType);
	// Nothing while the document is uploaded or converted. An earlier page worker is
	// stopped first.
	void StartPageDownload(bool withLargeImages);
	void StopPageDownload();

	// The upload worker.
	void UploadThread();
	bool OssUpload(const std::string &bucket, const std::string &localPath,
		       const std::string &object, const std::string &endpoint,
		       const std::string &accessId, const std::string &accessKey,
		       const std::string &callback);
	// One poll; true when polling ends.
	bool QueryConvertStatus();
	// The storage SDK's threads; userData is the record.
	static void OnOssProgress(size_t increment, int64_t transferred, int64_t total,
				  void *userData);
	// The page worker.
	void PageDownloadThread();

	// A document of the channel's list (GUI thread, before it is shared).
	void SetListing(const DocumentListing &listing);
	// The list shows a document converted that this record still awaits: its pages.
	void SetConverted(const DocumentListing &listing);
	// The room opens the document at this page and step.
	void SetOpenPosition(int pageId, int stepId);

	// Any thread.
	int AutoId() const;
	std::string FileId() const;
	std::string FileName() const;
	std::string DocType() const;
	std::string LocalPath() const;
	std::string ImageFolder() const;
	bool WaitConvert() const;
	int TotalPages() const;
	DocumentPosition Position() const;
	std::vector<std::string> Images() const;
	std::vector<std::string> SmallImages() const;
	bool IsUploadRunning() const { return uploadRunning.load(); }
	bool IsPageDownloadRunning() const { return pageDownloadRunning.load(); }
	std::string Announcement() const;

private:
	int UploadWithToken(std::string &text);
	void StopUploadWorker();
	bool FetchPageImage(const std::string &url, const std::string &path);
	void PostDownloadProcess(int index, int total);

	// Guards the fields below it that a worker writes or reads while the GUI thread may.
	mutable std::mutex fieldMutex;
	int autoId = 0;
	int pageId = 0;
	int stepId = 0;
	int totalPages = 0;
	bool master = true;
	bool waitConvert = false;
	std::string fileId;
	std::string localPath;
	std::string tokenUrl;
	std::string fileName;
	std::string docType;
	std::vector<std::string> images;
	std::vector<std::string> smallImages;
	std::string imageFolder;
	std::unique_ptr<AlibabaCloud::OSS::OssClient> ossClient;

	std::atomic<bool> pageDownloadRunning{false};
	std::atomic<bool> uploadRunning{false};
	std::unique_ptr<std::thread> uploadThread;
	std::unique_ptr<std::thread> pageThread;
	EngineEventObserve *eventHub = nullptr;
	bool withLargeImages = false;

	WorkerStop uploadStop;
	WorkerStop pageStop;
	// Progress events: rising only, and a few a second.
	std::mutex progressMutex;
	int64_t postedBytes = 0;
	std::chrono::steady_clock::time_point postedAt;
};
