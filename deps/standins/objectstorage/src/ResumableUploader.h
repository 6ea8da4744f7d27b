#pragma once

#include "OssConnection.h"
#include "UploadCheckpoint.h"
#include "alibabacloud/oss/PutObjectOutcome.h"
#include "alibabacloud/oss/UploadObjectRequest.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace AlibabaCloud
{
namespace OSS
{

struct OssClientSettings;
class RequestGate;

// One run of a resumable upload: a file no larger than the part size goes up in one PUT,
// a larger one as a multipart upload (initiate, the parts on worker threads, complete)
// recorded in a checkpoint, which a later run resumes from.
class ResumableUploader
{
public:
	ResumableUploader(const OssClientSettings &settings, std::shared_ptr<RequestGate> gate,
			  const UploadObjectRequest &request);

	// Blocks until the upload has ended.
	PutObjectOutcome Run();

private:
	PutObjectOutcome UploadWhole(int file, uint64_t size);
	PutObjectOutcome UploadParts(int file, uint64_t size, int64_t modified);
	bool ResumeUpload(OssConnection &connection, UploadCheckpoint &checkpoint,
			  OssError &error);
	bool ListServerParts(OssConnection &connection, const std::string &uploadId,
			     std::map<int, CheckpointPart> &listed, OssError &error);
	PutObjectOutcome Complete(OssConnection &connection, UploadCheckpoint &checkpoint);
	// A worker thread: sends parts until none is left or one failed.
	void SendParts(int file, UploadCheckpoint *checkpoint);
	// Retries network failures and server errors with growing pauses. progress: the
	// request's body counts towards the upload's progress.
	OssResponse SendWithRetries(OssConnection &connection, const OssRequest &request,
				    bool progress);
	OssRequest ObjectRequest(const char *method) const;
	std::map<std::string, std::string> CallbackHeaders() const;
	void AddProgress(int64_t bytes);
	static OssError ErrorOf(const OssResponse &response);

	const OssClientSettings &settings;
	std::shared_ptr<RequestGate> gate;
	const UploadObjectRequest &request;
	uint64_t fileSize = 0;
	uint64_t partSize = 0;
	std::string uploadId;

	// The parts still to send and those sent, shared by the worker threads.
	std::mutex partMutex;
	std::deque<int> pending;
	std::map<int, CheckpointPart> done;
	bool failed = false;
	OssError failure;

	std::atomic<int64_t> transferred{0};
};

} // namespace OSS
} // namespace AlibabaCloud
