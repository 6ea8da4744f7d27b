/*
 * Keeps the progress of a multipart upload in a text file, one compact JSON value per line. Start
 * writes the header line, AddPart appends a line for each part, a later run reads both back
 * through Load, and Remove deletes the file. Load takes a file only when the header rebuilt from
 * its own arguments equals the stored line byte for byte. The mutex covers changes to the id, the
 * part list and the append handle, but the accessors in the class return references without it, so
 * Parts must not be read while another thread may call AddPart.
 */
#include "UploadCheckpoint.h"

#include <jansson.h>
#include <openssl/evp.h>

#include <cerrno>
#include <fstream>
#include <memory>
#include <sys/stat.h>

namespace AlibabaCloud
{
namespace OSS
{

namespace
{

const char *const kMagic = "korvo-oss-checkpoint/2";

struct JsonDeleter {
	void operator()(json_t *value) const { json_decref(value); }
};
using JsonPtr = std::unique_ptr<json_t, JsonDeleter>;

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
	// Starting at 1 skips a leading slash: "/a/b" makes "/a" at 2 and "/a/b" at 4.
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

std::string Line(json_t *value)
{
	// JSON escapes line breaks inside strings, so a value always fits one line. A null value, or
	// one that cannot be dumped, gives an empty string.
	char *text = value ? json_dumps(value, JSON_COMPACT) : nullptr;
	std::string line = text ? std::string(text) + "\n" : std::string();
	free(text);
	return line;
}

} // namespace

UploadCheckpoint::UploadCheckpoint(const std::string &folder, const std::string &filePath,
				   const std::string &bucket, const std::string &key)
    : filePath(filePath), bucket(bucket), key(key)
{
	// The line breaks between the fields keep "ab" + "c" apart from "a" + "bc", and the digest
	// gives a name of fixed length without slashes.
	if (!folder.empty())
		path = folder + "/" + HexMd5(filePath + "\n" + bucket + "\n" + key) + ".ucp";
}

UploadCheckpoint::~UploadCheckpoint()
{
	if (partLines)
		fclose(partLines);
}

std::string UploadCheckpoint::HeaderLine(uint64_t size, int64_t time, uint64_t part) const
{
	JsonPtr header(json_pack("{s:s, s:s, s:I, s:I, s:s, s:s, s:s, s:I}", "magic", kMagic,
				 "path", filePath.c_str(), "size", json_int_t(size), "modified",
				 json_int_t(time), "bucket", bucket.c_str(), "key", key.c_str(),
				 "uploadId", uploadId.c_str(), "partSize", json_int_t(part)));
	return Line(header.get());
}

bool UploadCheckpoint::Load(uint64_t size, int64_t time, uint64_t part)
{
	if (path.empty())
		return false;
	std::ifstream file(path);
	std::string line;
	if (!std::getline(file, line))
		return false;
	JsonPtr header(json_loads(line.c_str(), JSON_REJECT_DUPLICATES, nullptr));
	const std::string id = String(header.get(), "uploadId");
	if (id.empty())
		return false;
	std::lock_guard<std::mutex> lock(mutex);
	// HeaderLine reads the member, so the stored id has to be in place before the comparison.
	// After a mismatch it stays there until Start sets another.
	uploadId = id;
	if (HeaderLine(size, time, part) != line + "\n")
		return false;
	parts.clear();
	while (std::getline(file, line)) {
		JsonPtr entry(json_loads(line.c_str(), JSON_REJECT_DUPLICATES, nullptr));
		CheckpointPart sent;
		sent.number = int(Integer(entry.get(), "number"));
		sent.size = uint64_t(Integer(entry.get(), "size"));
		sent.eTag = String(entry.get(), "eTag");
		// A damaged line parses to null, which reads as number 0 and an empty eTag, and is skipped
		// here.
		if (sent.number > 0 && !sent.eTag.empty())
			parts.push_back(sent);
	}
	return true;
}

// The header goes to a temporary name that is renamed, so a crash never leaves half of it.
bool UploadCheckpoint::Start(const std::string &id, uint64_t size, int64_t time, uint64_t part)
{
	std::lock_guard<std::mutex> lock(mutex);
	uploadId = id;
	parts.clear();
	// The id and the emptied list are already set, so the upload can go on in memory when no file
	// can be written.
	if (path.empty() || !MakeFolders(path.substr(0, path.rfind('/'))))
		return false;
	const std::string header = HeaderLine(size, time, part);
	const std::string temporary = path + ".tmp";
	FILE *file = fopen(temporary.c_str(), "w");
	bool ok = file && !header.empty() && fputs(header.c_str(), file) >= 0;
	// fclose comes first so that the file is closed even after a failed write; it also reports
	// errors from flushing. Only a complete file is renamed.
	ok = file && fclose(file) == 0 && ok && rename(temporary.c_str(), path.c_str()) == 0;
	if (!ok) {
		remove(temporary.c_str());
		return false;
	}
	return OpenForParts();
}

bool UploadCheckpoint::OpenForParts()
{
	// After Start's rename an older handle would still write to the replaced file.
	if (partLines)
		fclose(partLines);
	partLines = fopen(path.c_str(), "a");
	return partLines != nullptr;
}

void UploadCheckpoint::AddPart(const CheckpointPart &part)
{
	std::lock_guard<std::mutex> lock(mutex);
	parts.push_back(part);
	// Load leaves no append handle open, so the first part sent after a resume opens it. If that
	// fails, the part is kept in memory only.
	if (!partLines && (path.empty() || !OpenForParts()))
		return;
	JsonPtr entry(json_pack("{s:i, s:I, s:s}", "number", part.number, "size",
				json_int_t(part.size), "eTag", part.eTag.c_str()));
	const std::string line = Line(entry.get());
	fputs(line.c_str(), partLines);
	// Flushed per part, so the line outlives the end of the program.
	fflush(partLines);
}

void UploadCheckpoint::Remove()
{
	std::lock_guard<std::mutex> lock(mutex);
	if (partLines) {
		fclose(partLines);
		partLines = nullptr;
	}
	if (!path.empty())
		remove(path.c_str());
}

} // namespace OSS
} // namespace AlibabaCloud
