#pragma once

#include "alibabacloud/oss/TransferProgress.h"

#include <cstdint>
#include <string>
#include <utility>

namespace AlibabaCloud
{
namespace OSS
{

// A resumable upload of one local file to bucket/key. With a checkpoint folder, an upload
// that was interrupted resumes with only the parts the service does not have yet.
class UploadObjectRequest
{
public:
	UploadObjectRequest(std::string bucket, std::string key, std::string filePath,
			    std::string checkpointDir)
	    : bucket(std::move(bucket)), key(std::move(key)), filePath(std::move(filePath)),
	      checkpointDir(std::move(checkpointDir))
	{
	}

	// callback: the server callback's description (Base64 of its JSON), sent when the
	// upload completes; callbackVar: Base64 of its custom variables, or empty.
	void setCallback(const std::string &value, const std::string &var = std::string())
	{
		callback = value;
		callbackVar = var;
	}
	void setPartSize(uint64_t bytes) { partSize = bytes; }
	void setThreadNum(uint32_t count) { threadNum = count; }
	void setKey(const std::string &value) { key = value; }
	void setTransferProgress(const TransferProgress &value) { progress = value; }

	const std::string &Bucket() const { return bucket; }
	const std::string &Key() const { return key; }
	const std::string &FilePath() const { return filePath; }
	const std::string &CheckpointDir() const { return checkpointDir; }
	const std::string &Callback() const { return callback; }
	const std::string &CallbackVar() const { return callbackVar; }
	uint64_t PartSize() const { return partSize; }
	uint32_t ThreadNum() const { return threadNum; }
	const TransferProgress &TransferProgressSettings() const { return progress; }

private:
	std::string bucket;
	std::string key;
	std::string filePath;
	std::string checkpointDir;
	std::string callback;
	std::string callbackVar;
	uint64_t partSize = 8 * 1024 * 1024;
	uint32_t threadNum = 3;
	TransferProgress progress;
};

} // namespace OSS
} // namespace AlibabaCloud
