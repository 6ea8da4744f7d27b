/*
 * Uploads one file, as a single PUT when it fits in one part and otherwise as a multipart upload
 * that can resume from a checkpoint. Run opens the file and fixes the part size; UploadParts then
 * finds or starts the upload, queues the parts still to send, lets worker threads drain the queue
 * and completes the upload after joining them. While workers run, partMutex guards pending, done
 * and the first failure. Every request goes through SendWithRetries, which also corrects the
 * progress total. Part state is not reset, so an uploader serves a single Run.
 */
#include "ResumableUploader.h"
#include "OssClientSettings.h"
#include "OssXml.h"
#include "RequestGate.h"
#include "UploadCheckpoint.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace AlibabaCloud
{
namespace OSS
{

namespace
{

// Doubles after each try: with maxErrorRetry 3 there are up to four tries, with pauses of 200, 400
// and 800 ms.
const auto kFirstRetryPause = std::chrono::milliseconds(200);
const int kMaxParts = 10000;

bool Retryable(const OssResponse &response)
{
	if (response.aborted)
		return false;
	switch (response.transferCode) {
	case CURLE_OK:
		return response.status >= 500;
	case CURLE_COULDNT_CONNECT:
	case CURLE_SEND_ERROR:
	case CURLE_RECV_ERROR:
	case CURLE_OPERATION_TIMEDOUT:
	case CURLE_GOT_NOTHING:
	case CURLE_PARTIAL_FILE:
	case CURLE_SSL_CONNECT_ERROR:
		return true;
	default:
		return false;
	}
}

OssError AbortedError()
{
	return OssError("ClientError:RequestDisabled", "the client's requests were disabled");
}

} // namespace

ResumableUploader::ResumableUploader(const OssClientSettings &settings,
				     std::shared_ptr<RequestGate> gate,
				     const UploadObjectRequest &request)
    : settings(settings), gate(std::move(gate)), request(request)
{
}

PutObjectOutcome ResumableUploader::Run()
{
	if (gate->IsClosed())
		return PutObjectOutcome(AbortedError());
	int file = open(request.FilePath().c_str(), O_RDONLY | O_CLOEXEC);
	struct stat info;
	if (file < 0 || fstat(file, &info) != 0) {
		// The text is built before close, which may change errno.
		OssError error("ClientError:FileNotReadable",
			       "cannot read " + request.FilePath() + ": " + strerror(errno));
		if (file >= 0)
			close(file);
		return PutObjectOutcome(error);
	}
	fileSize = uint64_t(info.st_size);
	// At least 1, since the part count divides by it. A 100 GiB file would need 12800 parts of 8
	// MiB, so the size grows to 10737419 bytes, which gives 10000.
	partSize = std::max<uint64_t>(request.PartSize(), 1);
	// A file too big for the part count gets bigger parts.
	partSize = std::max(partSize, (fileSize + kMaxParts - 1) / kMaxParts);

	// An empty file also goes as a whole, as a PUT of length 0.
	PutObjectOutcome outcome = fileSize <= partSize
					   ? UploadWhole(file, fileSize)
					   : UploadParts(file, fileSize, int64_t(info.st_mtime));
	// No thread reads from the descriptor any more: UploadParts joins its workers before it
	// returns.
	close(file);
	return outcome;
}

OssRequest ResumableUploader::ObjectRequest(const char *method) const
{
	OssRequest object;
	object.method = method;
	object.bucket = request.Bucket();
	object.key = request.Key();
	return object;
}

std::map<std::string, std::string> ResumableUploader::CallbackHeaders() const
{
	// Sent only with the request that finishes the object, the whole PUT or the completion, never
	// with single parts.
	std::map<std::string, std::string> headers;
	if (!request.Callback().empty())
		headers["x-oss-callback"] = request.Callback();
	if (!request.CallbackVar().empty())
		headers["x-oss-callback-var"] = request.CallbackVar();
	return headers;
}

PutObjectOutcome ResumableUploader::UploadWhole(int file, uint64_t size)
{
	OssConnection connection(settings, gate);
	OssRequest put = ObjectRequest("PUT");
	put.contentType = "application/octet-stream";
	put.ossHeaders = CallbackHeaders();
	put.fileDescriptor = file;
	put.length = size;
	OssResponse response = SendWithRetries(connection, put, true);
	// 203 lies within Succeeded's range, but here it means that the object was stored and the
	// server callback failed.
	if (!response.Succeeded() || response.status == 203)
		return PutObjectOutcome(ErrorOf(response));
	return PutObjectOutcome(PutObjectResult(response.headers["etag"], response.body));
}

PutObjectOutcome ResumableUploader::UploadParts(int file, uint64_t size, int64_t modified)
{
	OssConnection connection(settings, gate);
	UploadCheckpoint checkpoint(request.CheckpointDir(), request.FilePath(), request.Bucket(),
				    request.Key());
	OssError error;
	bool resumed = checkpoint.Load(size, modified, partSize) &&
		       ResumeUpload(connection, checkpoint, error);
	if (!resumed) {
		// Set when listing the parts failed for another reason than an unknown upload; the
		// checkpoint stays for a later attempt.
		if (!error.Code().empty())
			return PutObjectOutcome(error);
		OssRequest initiate = ObjectRequest("POST");
		initiate.query["uploads"] = "";
		OssResponse response = SendWithRetries(connection, initiate, false);
		uploadId = XmlText(response.body, "UploadId");
		if (!response.Succeeded() || uploadId.empty())
			return PutObjectOutcome(ErrorOf(response));
		checkpoint.Start(uploadId, size, modified, partSize);
	}

	// Rounded up: 20 MiB in 8 MiB parts makes 3.
	const int partCount = int((size + partSize - 1) / partSize);
	int64_t resumedBytes = 0;
	for (int number = 1; number <= partCount; number++) {
		if (done.count(number))
			resumedBytes += int64_t(done[number].size);
		else
			pending.push_back(number);
	}
	if (resumedBytes > 0)
		AddProgress(resumedBytes);

	// No more threads than parts left, and none when every part is done already; the upload is
	// then completed right away.
	const size_t threadCount =
	    std::min<size_t>(std::max<uint32_t>(request.ThreadNum(), 1), pending.size());
	std::vector<std::thread> workers;
	for (size_t i = 0; i < threadCount; i++)
		workers.emplace_back(&ResumableUploader::SendParts, this, file, &checkpoint);
	for (std::thread &worker : workers)
		worker.join();
	// After the joins no worker runs, so the shared state is read without the lock.
	if (failed)
		return PutObjectOutcome(failure);
	if (gate->IsClosed())
		return PutObjectOutcome(AbortedError());
	return Complete(connection, checkpoint);
}

// The parts the service holds of the recorded upload count as sent when they match the
// record; the others go again. An upload the service no longer knows starts anew.
bool ResumableUploader::ResumeUpload(OssConnection &connection, UploadCheckpoint &checkpoint,
				     OssError &error)
{
	std::map<int, CheckpointPart> listed;
	if (!ListServerParts(connection, checkpoint.UploadId(), listed, error)) {
		// Clearing the error tells UploadParts to start a new upload; any other code makes it give
		// up.
		if (error.Code() == "NoSuchUpload") {
			checkpoint.Remove();
			error = OssError();
		}
		return false;
	}
	uploadId = checkpoint.UploadId();
	for (const CheckpointPart &part : checkpoint.Parts()) {
		auto server = listed.find(part.number);
		if (server != listed.end() && server->second.eTag == part.eTag &&
		    server->second.size == part.size)
			done[part.number] = part;
	}
	return true;
}

bool ResumableUploader::ListServerParts(OssConnection &connection, const std::string &id,
					std::map<int, CheckpointPart> &listed, OssError &error)
{
	std::string marker;
	for (;;) {
		OssRequest list = ObjectRequest("GET");
		list.query["uploadId"] = id;
		if (!marker.empty())
			list.query["part-number-marker"] = marker;
		OssResponse response = SendWithRetries(connection, list, false);
		if (!response.Succeeded()) {
			error = ErrorOf(response);
			return false;
		}
		for (const std::string &element : XmlElements(response.body, "Part")) {
			CheckpointPart part;
			part.number = atoi(XmlText(element, "PartNumber").c_str());
			part.size = strtoull(XmlText(element, "Size").c_str(), nullptr, 10);
			// Entities are resolved here, so an ETag escaped in the XML can equal the one taken
			// from a response header.
			part.eTag = XmlText(element, "ETag");
			listed[part.number] = part;
		}
		marker = XmlText(response.body, "NextPartNumberMarker");
		// Pages follow until the service reports the last one; without a marker the next request
		// would ask for the first page again.
		if (XmlText(response.body, "IsTruncated") != "true" || marker.empty())
			return true;
	}
}

void ResumableUploader::SendParts(int file, UploadCheckpoint *checkpoint)
{
	OssConnection connection(settings, gate);
	for (;;) {
		int number = 0;
		{
			std::lock_guard<std::mutex> lock(partMutex);
			// One failed part stops the other workers once their current part is done.
			if (failed || pending.empty())
				return;
			number = pending.front();
			pending.pop_front();
		}
		// Part numbers start at 1: for 20 MiB in 8 MiB parts, part 3 starts at 16 MiB and has 4
		// MiB left.
		const uint64_t offset = uint64_t(number - 1) * partSize;
		OssRequest put = ObjectRequest("PUT");
		put.query["partNumber"] = std::to_string(number);
		put.query["uploadId"] = uploadId;
		put.contentType = "application/octet-stream";
		put.fileDescriptor = file;
		put.offset = offset;
		put.length = std::min(partSize, fileSize - offset);
		OssResponse response = SendWithRetries(connection, put, true);

		auto eTag = response.headers.find("etag");
		// Completion needs each part's ETag, so an answer without one counts as a failure.
		if (!response.Succeeded() || eTag == response.headers.end()) {
			std::lock_guard<std::mutex> lock(partMutex);
			if (!failed) {
				failed = true;
				failure = response.aborted ? AbortedError() : ErrorOf(response);
			}
			return;
		}
		CheckpointPart part{number, put.length, eTag->second};
		checkpoint->AddPart(part);
		std::lock_guard<std::mutex> lock(partMutex);
		done[number] = part;
	}
}

PutObjectOutcome ResumableUploader::Complete(OssConnection &connection,
					     UploadCheckpoint &checkpoint)
{
	OssRequest complete = ObjectRequest("POST");
	complete.query["uploadId"] = uploadId;
	complete.contentType = "application/xml";
	complete.ossHeaders = CallbackHeaders();
	complete.body = "<CompleteMultipartUpload>";
	for (const auto &entry : done) {
		complete.body += "<Part><PartNumber>" + std::to_string(entry.first) +
				 "</PartNumber><ETag>" + XmlEscape(entry.second.eTag) +
				 "</ETag></Part>";
	}
	complete.body += "</CompleteMultipartUpload>";
	OssResponse response = SendWithRetries(connection, complete, false);

	OssError error = ErrorOf(response);
	// The upload is over at the service once it completed (a failed callback included) or
	// when the service no longer knows it; a failure on the way may be retried.
	if (response.Succeeded() || error.Code() == "NoSuchUpload")
		checkpoint.Remove();
	if (!response.Succeeded() || response.status == 203)
		return PutObjectOutcome(error);
	return PutObjectOutcome(PutObjectResult(response.headers["etag"], response.body));
}

OssResponse ResumableUploader::SendWithRetries(OssConnection &connection,
					       const OssRequest &outgoing, bool progress)
{
	auto pause = kFirstRetryPause;
	for (int attempt = 0;; attempt++) {
		// Counts this try alone, so that a failed one can be taken out of the total before the
		// next: after 3 MiB sent and a 500 answer, the total drops by 3 MiB.
		int64_t sent = 0;
		OssResponse response = connection.Send(outgoing, [&](uint64_t bytes) {
			if (progress) {
				sent += int64_t(bytes);
				AddProgress(int64_t(bytes));
			}
		});
		if (response.Succeeded() || !Retryable(response) ||
		    attempt >= settings.configuration.maxErrorRetry)
			return response;
		// The bytes of a failed try go again.
		transferred.fetch_sub(sent);
		if (!gate->Sleep(pause)) {
			// Makes ErrorOf report the closed gate instead of the failure of the last try.
			response.aborted = true;
			return response;
		}
		pause *= 2;
	}
}

// The worker threads.
void ResumableUploader::AddProgress(int64_t bytes)
{
	// fetch_add returns the old total, so each thread reports its own sum even while others add.
	// Calls from several threads may overlap and arrive out of order.
	const int64_t now = transferred.fetch_add(bytes) + bytes;
	const TransferProgress &handler = request.TransferProgressSettings();
	if (handler.Handler)
		handler.Handler(size_t(bytes), now, int64_t(fileSize), handler.UserData);
}

OssError ResumableUploader::ErrorOf(const OssResponse &response)
{
	if (response.aborted)
		return AbortedError();
	if (response.transferCode != CURLE_OK) {
		// A time-out, code 28, becomes "ClientError:200028".
		return OssError("ClientError:" + std::to_string(200000 + response.transferCode),
				response.transferError);
	}
	std::string code = XmlText(response.body, "Code");
	std::string requestId = XmlText(response.body, "RequestId");
	auto header = response.headers.find("x-oss-request-id");
	if (requestId.empty() && header != response.headers.end())
		requestId = header->second;
	// An answer without a Code element, such as a proxy's 502 page, becomes "ServerError:502".
	if (code.empty())
		code = "ServerError:" + std::to_string(response.status);
	return OssError(code, XmlText(response.body, "Message"), requestId);
}

} // namespace OSS
} // namespace AlibabaCloud
