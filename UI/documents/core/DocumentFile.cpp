#include "DocumentFile.h"

#include "DocumentPageFiles.h"
#include "DocumentUploadRules.h"
#include "EngineEventObserve.h"
#include "HttpTask.h"
#include "JsonAccessors.h"
#include "JsonRef.h"
#include "SignedRequests.h"

#include <QFileInfo>

#include <alibabacloud/oss/OssClient.h>
#include <enginekit/EngineHelpers.h>
#include <enginekit/EnginePaths.h>
#include <safefile/DocumentFolder.h>

#include <obs.h>
#include <util/platform.h>

#include <algorithm>

namespace
{

const auto kConvertPollPause = std::chrono::milliseconds(5000);
const int kTokenTimeoutSeconds = 30;
// A missing page image is tried this often, with pauses of 1, 2, 4 ... seconds.
const int kPageTries = 4;
const auto kFirstPagePause = std::chrono::milliseconds(1000);
const auto kProgressInterval = std::chrono::milliseconds(250);

std::string CheckpointFolder()
{
	char path[512];
	if (GetProgramDataPath(path, sizeof(path), "korvolive-studio/upload") <= 0)
		return std::string();
	return path;
}

} // namespace

DocumentFile::DocumentFile() : eventHub(EngineEventObserve::Instance()) {}

DocumentFile::~DocumentFile()
{
	StopUploadWorker();
	std::unique_ptr<AlibabaCloud::OSS::OssClient> client;
	{
		std::lock_guard<std::mutex> lock(fieldMutex);
		client = std::move(ossClient);
	}
	client.reset();
	StopPageDownload();
}

// GUI thread: the flag, then the storage client and the token or status request, then
// the pause between polls; each ends at once.
void DocumentFile::StopUploadWorker()
{
	uploadRunning.exchange(false);
	{
		std::lock_guard<std::mutex> lock(fieldMutex);
		if (ossClient)
			ossClient->DisableRequest();
	}
	uploadStop.Stop();
	if (uploadThread) {
		if (uploadThread->joinable())
			uploadThread->join();
		uploadThread.reset();
	}
}

void DocumentFile::StartUpload(const std::string &id, const std::string &url,
			       const std::string &path, const char *type)
{
	StopUploadWorker();
	{
		std::lock_guard<std::mutex> lock(fieldMutex);
		tokenUrl = url;
		localPath = path;
		fileName = GetPathName(path, true);
		fileId = id;
		docType = type ? type : "";
	}
	{
		std::lock_guard<std::mutex> lock(progressMutex);
		postedBytes = 0;
		postedAt = std::chrono::steady_clock::time_point();
	}
	uploadStop.Reset();
	uploadRunning.exchange(true);
	uploadThread = std::make_unique<std::thread>(&DocumentFile::UploadThread, this);
}

// The upload worker's thread.
void DocumentFile::UploadThread()
{
	std::string text;
	const int code = UploadWithToken(text);
	// A stopped worker reports nothing more.
	if (!uploadRunning.load())
		return;
	if (eventHub)
		eventHub->PostUploadComplete(FileId(), code, text);
	if (code == UploadOk) {
		while (uploadRunning.load() && !QueryConvertStatus()) {
			if (!uploadStop.Sleep(kConvertPollPause))
				break;
		}
	}
	uploadRunning.exchange(false);
}

// The upload worker's thread: the token request, then the storage upload unless the
// service has the file already. Returns the upload code and sets its text.
int DocumentFile::UploadWithToken(std::string &text)
{
	std::string reply;
	HttpTask task(tokenUrl, HttpMethod::Get);
	task.timeoutSeconds = kTokenTimeoutSeconds;
	task.attempts = 1;
	if (!uploadStop.Perform(task, reply)) {
		text = reply;
		return TokenFailed;
	}
	JsonRef root = JsonRef::Load(reply);
	if (!root) {
		text = reply;
		return TokenNotJson;
	}
	if (std::string(JsonGetString(root.get(), "status")) != "success") {
		text = JsonGetString(root.get(), "message");
		return TokenRefused;
	}
	text = reply;
	json_t *data = json_object_get(root.get(), "data");
	if (!data)
		return UploadOk;
	const std::string replyFileId = JsonGetString(data, "fileId");
	std::string path;
	{
		std::lock_guard<std::mutex> lock(fieldMutex);
		autoId = atoi(JsonGetString(data, "autoId"));
		pageId = 0;
		stepId = 0;
		// A reply without an id keeps the caller's, so the events still name the row.
		if (!replyFileId.empty())
			fileId = replyFileId;
		path = localPath;
	}
	const std::string convertStatus = JsonGetString(data, "convertStatus");
	if (convertStatus != "waitUpload") {
		blog(LOG_INFO, "[document]:upload document status : %s", convertStatus.c_str());
		return UploadOk;
	}
	bool uploaded = OssUpload(JsonGetString(data, "bucket"), path, JsonGetString(data, "object"),
				  JsonGetString(data, "endpoint"), JsonGetString(data, "accessId"),
				  JsonGetString(data, "accessKey"), JsonGetString(data, "callback"));
	return uploaded ? UploadOk : StorageFailed;
}

// The upload worker's thread.
bool DocumentFile::OssUpload(const std::string &bucket, const std::string &path,
			     const std::string &object, const std::string &endpoint,
			     const std::string &accessId, const std::string &accessKey,
			     const std::string &callback)
{
	using namespace AlibabaCloud::OSS;
	const UploadPartPlan plan = PlanUploadParts(QFileInfo(QString::fromStdString(path)).size());
	ClientConfiguration configuration;
	configuration.verifySSL = true;
	configuration.caFile = HttpTask::CaBundlePath();
	configuration.isCname = false;

	OssClient *client = nullptr;
	{
		// Made under the lock that the destructor takes to disable it, and only while
		// the upload may go on, so a destruction never misses it.
		std::lock_guard<std::mutex> lock(fieldMutex);
		if (!uploadRunning.load())
			return false;
		ossClient = std::make_unique<OssClient>(NormalizeStorageEndpoint(endpoint),
							accessId, accessKey, configuration);
		client = ossClient.get();
	}
	UploadObjectRequest request(bucket, object, path, CheckpointFolder());
	request.setCallback(base64_encode(reinterpret_cast<const unsigned char *>(callback.data()),
					  callback.size()),
			    "");
	request.setPartSize(plan.partSize);
	request.setThreadNum(plan.threads);
	request.setKey(object);
	request.setTransferProgress({&DocumentFile::OnOssProgress, this});

	PutObjectOutcome outcome = client->ResumableUploadObject(request);
	if (!outcome.isSuccess()) {
		blog(LOG_ERROR, "[OSS]: upload failed info: error_code :%s, error_msg :%s, req_id :%s",
		     outcome.error().Code().c_str(), outcome.error().Message().c_str(),
		     outcome.error().RequestId().c_str());
	}
	return outcome.isSuccess();
}

// The storage SDK's threads. Events only rise, and come a few times a second plus the
// last one: the widgets need no more, and a fast upload would flood the GUI thread.
void DocumentFile::OnOssProgress(size_t, int64_t transferred, int64_t total, void *userData)
{
	DocumentFile *self = static_cast<DocumentFile *>(userData);
	if (!self->eventHub)
		return;
	std::lock_guard<std::mutex> lock(self->progressMutex);
	const auto now = std::chrono::steady_clock::now();
	if (transferred <= self->postedBytes ||
	    (transferred < total && now - self->postedAt < kProgressInterval))
		return;
	self->postedBytes = transferred;
	self->postedAt = now;
	self->eventHub->PostUploadProcess(self->FileId(), transferred, total);
}

// The upload worker's thread.
bool DocumentFile::QueryConvertStatus()
{
	const std::string url = MakeConvertStatusUrl(FileId(), AutoId());
	HttpTask task(url, HttpMethod::Get);
	task.attempts = 1;
	std::string reply;
	if (!uploadStop.Perform(task, reply))
		return uploadStop.IsStopped();

	int code = Converted;
	JsonRef root = JsonRef::Load(reply);
	if (!root) {
		// A reply that is no status at all ends the wait as a failed conversion instead
		// of leaving the document converting for ever.
		blog(LOG_WARNING, "[document]:conversion status of %s is not JSON", FileId().c_str());
		code = ConvertFailed;
	} else if (std::string(JsonGetString(root.get(), "status")) != "success") {
		return false;
	} else {
		json_t *data = json_object_get(root.get(), "data");
		const std::string status = JsonGetString(data, "convertStatus");
		if (status == "normal") {
			std::lock_guard<std::mutex> lock(fieldMutex);
			totalPages =
			    int(std::clamp<int64_t>(JsonGetInt(data, "totalPage"), 0, maxDocumentPages));
			smallImages.clear();
			images.clear();
			AppendStrings(data, "smallImages", smallImages);
			AppendStrings(data, "images", images);
		} else if (status == "waitConvert") {
			code = Converting;
		} else if (status == "failConvert") {
			code = ConvertFailed;
		}
	}
	if (eventHub && !uploadStop.IsStopped())
		eventHub->PostTranfromComplete(FileId(), code, reply);
	return code != Converting;
}

void DocumentFile::StartPageDownload(bool large)
{
	if (uploadRunning.load() || WaitConvert())
		return;
	StopPageDownload();
	withLargeImages = large;
	const std::string folder = DocumentImageFolder(FileId());
	if (folder.empty() || os_mkdirs(folder.c_str()) == MKDIR_ERROR) {
		// Reported as page -1, as a page that cannot be downloaded is: the manager shows
		// that the document cannot be opened.
		blog(LOG_INFO, "[document]:Failed to create directory %s", folder.c_str());
		const int count = int(std::min(Images().size(), SmallImages().size()));
		PostDownloadProcess(-1, count);
		return;
	}
	{
		std::lock_guard<std::mutex> lock(fieldMutex);
		imageFolder = folder;
	}
	pageStop.Reset();
	pageDownloadRunning.exchange(true);
	pageThread = std::make_unique<std::thread>(&DocumentFile::PageDownloadThread, this);
}

void DocumentFile::StopPageDownload()
{
	pageDownloadRunning.exchange(false);
	pageStop.Stop();
	if (pageThread) {
		if (pageThread->joinable())
			pageThread->join();
		pageThread.reset();
	}
}

// The page worker's thread.
void DocumentFile::PageDownloadThread()
{
	const std::vector<std::string> large = Images();
	const std::vector<std::string> small = SmallImages();
	const std::string folder = ImageFolder();
	const std::string id = FileId();
	const int count = int(std::min(large.size(), small.size()));
	for (int i = 0; i < count; i++) {
		if (!pageDownloadRunning.load())
			return;
		bool done = !withLargeImages ||
			    FetchPageImage(large[i], folder + "/" + PageImageName(large[i], id, i, false));
		done = done &&
		       FetchPageImage(small[i], folder + "/" + PageImageName(small[i], id, i, true));
		if (!pageDownloadRunning.load())
			return;
		if (!done) {
			// Reported as page -1; the worker is over, so the document is no longer
			// busy downloading.
			blog(LOG_WARNING, "[document]:page %d of %s could not be downloaded", i + 1,
			     id.c_str());
			pageDownloadRunning.exchange(false);
			PostDownloadProcess(-1, count);
			return;
		}
		PostDownloadProcess(i + 1, count);
	}
	if (pageDownloadRunning.load() && eventHub)
		eventHub->PostLoadDocument(Announcement());
}

// The page worker's thread: a missing image is tried a few times with growing pauses, so
// it never turns into a tight loop of requests.
bool DocumentFile::FetchPageImage(const std::string &url, const std::string &path)
{
	auto pause = kFirstPagePause;
	for (int attempt = 1;; attempt++) {
		if (DownloadFileIfMissing(url, path, pageStop))
			return true;
		if (attempt >= kPageTries || !pageStop.Sleep(pause))
			return false;
		pause *= 2;
	}
}

void DocumentFile::PostDownloadProcess(int index, int total)
{
	if (eventHub)
		eventHub->PostDownloadProcess(FileId(), index, total);
}

void DocumentFile::SetListing(const DocumentListing &listing)
{
	std::lock_guard<std::mutex> lock(fieldMutex);
	autoId = listing.autoId;
	fileId = listing.fileId;
	pageId = 0;
	stepId = 0;
	fileName = listing.fileName;
	totalPages = listing.totalPages;
	docType = listing.docType;
	images = listing.images;
	smallImages = listing.smallImages;
	waitConvert = listing.waitConvert;
	master = true;
}

void DocumentFile::SetConverted(const DocumentListing &listing)
{
	std::lock_guard<std::mutex> lock(fieldMutex);
	totalPages = listing.totalPages;
	images = listing.images;
	smallImages = listing.smallImages;
	waitConvert = false;
}

void DocumentFile::SetOpenPosition(int page, int step)
{
	std::lock_guard<std::mutex> lock(fieldMutex);
	pageId = page;
	stepId = step;
	master = false;
}

std::string DocumentFile::Announcement() const
{
	std::lock_guard<std::mutex> lock(fieldMutex);
	return MakeDocumentAnnouncement({autoId, pageId, stepId, master}, fileId, fileName,
					totalPages);
}

int DocumentFile::AutoId() const
{
	std::lock_guard<std::mutex> lock(fieldMutex);
	return autoId;
}

std::string DocumentFile::FileId() const
{
	std::lock_guard<std::mutex> lock(fieldMutex);
	return fileId;
}

std::string DocumentFile::FileName() const
{
	std::lock_guard<std::mutex> lock(fieldMutex);
	return fileName;
}

std::string DocumentFile::DocType() const
{
	std::lock_guard<std::mutex> lock(fieldMutex);
	return docType;
}

std::string DocumentFile::LocalPath() const
{
	std::lock_guard<std::mutex> lock(fieldMutex);
	return localPath;
}

std::string DocumentFile::ImageFolder() const
{
	std::lock_guard<std::mutex> lock(fieldMutex);
	return imageFolder;
}

bool DocumentFile::WaitConvert() const
{
	std::lock_guard<std::mutex> lock(fieldMutex);
	return waitConvert;
}

int DocumentFile::TotalPages() const
{
	std::lock_guard<std::mutex> lock(fieldMutex);
	return totalPages;
}

DocumentPosition DocumentFile::Position() const
{
	std::lock_guard<std::mutex> lock(fieldMutex);
	return {autoId, pageId, stepId, master};
}

std::vector<std::string> DocumentFile::Images() const
{
	std::lock_guard<std::mutex> lock(fieldMutex);
	return images;
}

std::vector<std::string> DocumentFile::SmallImages() const
{
	std::lock_guard<std::mutex> lock(fieldMutex);
	return smallImages;
}
