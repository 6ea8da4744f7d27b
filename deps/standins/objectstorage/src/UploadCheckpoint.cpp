#include "UploadCheckpoint.h"

#include <jansson.h>
#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

namespace AlibabaCloud
{
namespace OSS
{

namespace
{

const char *const kMagic = "korvo-oss-checkpoint/1";

std::string HexMd5(const std::string &text)
{
	unsigned char digest[EVP_MAX_MD_SIZE];
	unsigned int length = 0;
	EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
	static const char digits[] = "0123456789abcdef";
	std::string hex;
	for (unsigned int i = 0; i < length; i++) {
		hex += digits[digest[i] >> 4];
		hex += digits[digest[i] & 0x0f];
	}
	return hex;
}

// mkdir -p; an existing folder is fine.
bool MakeFolders(const std::string &folder)
{
	for (size_t at = 1; at <= folder.size(); at++) {
		if (at == folder.size() || folder[at] == '/') {
			const std::string part = folder.substr(0, at);
			if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
				return false;
		}
	}
	return true;
}

std::string String(json_t *object, const char *key)
{
	const char *text = json_string_value(json_object_get(object, key));
	return text ? text : "";
}

json_int_t Integer(json_t *object, const char *key)
{
	return json_integer_value(json_object_get(object, key));
}

} // namespace

UploadCheckpoint::UploadCheckpoint(const std::string &folder, const std::string &filePath,
				   const std::string &bucket, const std::string &key)
    : filePath(filePath), bucket(bucket), key(key)
{
	if (!folder.empty())
		path = folder + "/" + HexMd5(filePath + "\n" + bucket + "\n" + key) + ".ucp";
}

bool UploadCheckpoint::Load(uint64_t size, int64_t time, uint64_t part)
{
	if (path.empty())
		return false;
	json_t *root = json_load_file(path.c_str(), JSON_REJECT_DUPLICATES, nullptr);
	if (!root)
		return false;
	json_t *file = json_object_get(root, "file");
	bool same = String(root, "magic") == kMagic && String(file, "path") == filePath &&
		    uint64_t(Integer(file, "size")) == size && Integer(file, "modified") == time &&
		    String(root, "bucket") == bucket && String(root, "key") == key &&
		    uint64_t(Integer(root, "partSize")) == part &&
		    !String(root, "uploadId").empty() && json_is_array(json_object_get(root, "parts"));
	if (same) {
		std::lock_guard<std::mutex> lock(mutex);
		uploadId = String(root, "uploadId");
		fileSize = size;
		modified = time;
		partSize = part;
		parts.clear();
		size_t index;
		json_t *element;
		json_array_foreach(json_object_get(root, "parts"), index, element)
		{
			CheckpointPart entry;
			entry.number = int(Integer(element, "number"));
			entry.size = uint64_t(Integer(element, "size"));
			entry.eTag = String(element, "eTag");
			if (entry.number > 0 && !entry.eTag.empty())
				parts.push_back(entry);
		}
	}
	json_decref(root);
	return same;
}

bool UploadCheckpoint::Start(const std::string &id, uint64_t size, int64_t time, uint64_t part)
{
	std::lock_guard<std::mutex> lock(mutex);
	uploadId = id;
	fileSize = size;
	modified = time;
	partSize = part;
	parts.clear();
	return Write();
}

void UploadCheckpoint::AddPart(const CheckpointPart &part)
{
	std::lock_guard<std::mutex> lock(mutex);
	parts.push_back(part);
	Write();
}

void UploadCheckpoint::Remove()
{
	if (!path.empty())
		remove(path.c_str());
}

// Under mutex. Written to a temporary name and renamed, so a crash never leaves half a file.
bool UploadCheckpoint::Write()
{
	if (path.empty())
		return false;
	json_t *file = json_pack("{s:s, s:I, s:I}", "path", filePath.c_str(), "size",
				 json_int_t(fileSize), "modified", json_int_t(modified));
	json_t *partList = json_array();
	for (const CheckpointPart &part : parts) {
		json_array_append_new(partList,
				      json_pack("{s:i, s:I, s:s}", "number", part.number, "size",
						json_int_t(part.size), "eTag", part.eTag.c_str()));
	}
	json_t *root = json_pack("{s:s, s:o, s:s, s:s, s:s, s:I, s:o}", "magic", kMagic, "file",
				 file, "bucket", bucket.c_str(), "key", key.c_str(), "uploadId",
				 uploadId.c_str(), "partSize", json_int_t(partSize), "parts", partList);
	const std::string temporary = path + ".tmp";
	size_t slash = path.rfind('/');
	bool ok = root && MakeFolders(path.substr(0, slash)) &&
		  json_dump_file(root, temporary.c_str(), JSON_COMPACT) == 0 &&
		  rename(temporary.c_str(), path.c_str()) == 0;
	json_decref(root);
	if (!ok)
		remove(temporary.c_str());
	return ok;
}

} // namespace OSS
} // namespace AlibabaCloud
