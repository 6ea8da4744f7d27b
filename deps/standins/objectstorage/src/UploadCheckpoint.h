#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace AlibabaCloud
{
namespace OSS
{

struct CheckpointPart {
	int number = 0;
	uint64_t size = 0;
	std::string eTag;
};

// The record of one multipart upload in progress, kept in a file so that an upload
// interrupted by a failure, a cancel or the end of the program resumes where it stopped.
// The file, in the checkpoint folder and named after the local file and the destination,
// holds one JSON line describing the upload and one more for each part sent; a line cut
// short by a crash is ignored. Without a folder nothing is kept.
class UploadCheckpoint
{
public:
	UploadCheckpoint(const std::string &folder, const std::string &filePath,
			 const std::string &bucket, const std::string &key);
	~UploadCheckpoint();

	// True when a checkpoint of this very upload exists: same file, size, modification
	// time, destination and part size. A damaged or foreign file counts as none.
	bool Load(uint64_t fileSize, int64_t modified, uint64_t partSize);

	// Begins a new record; false when it cannot be written (the upload still runs).
	bool Start(const std::string &uploadId, uint64_t fileSize, int64_t modified,
		   uint64_t partSize);
	// Any thread.
	void AddPart(const CheckpointPart &part);
	void Remove();

	const std::string &UploadId() const { return uploadId; }
	const std::vector<CheckpointPart> &Parts() const { return parts; }
	const std::string &Path() const { return path; }

private:
	std::string HeaderLine(uint64_t fileSize, int64_t modified, uint64_t partSize) const;
	bool OpenForParts();

	std::string path;
	std::string filePath;
	std::string bucket;
	std::string key;
	std::string uploadId;
	std::vector<CheckpointPart> parts;
	std::mutex mutex;
	FILE *partLines = nullptr;
};

} // namespace OSS
} // namespace AlibabaCloud
