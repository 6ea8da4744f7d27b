/*
 * Derives folder and page file names from a document id alone, so callers that share an id arrive
 * at the same path without sharing state. DocumentPageFileName builds on DocumentFolderName.
 */
#include "safefile/DocumentFolder.h"

#include <openssl/evp.h>

#include <cstdio>

namespace
{

const size_t maxPlainLength = 128;

bool IsPlain(const std::string &id)
{
	// Refusing a leading '.' also keeps "." and ".." from being used as folder names.
	if (id.empty() || id.size() > maxPlainLength || id[0] == '.')
		return false;
	for (unsigned char c : id) {
		const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
				   (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
		if (!plain)
			return false;
	}
	return true;
}

std::string HashedName(const std::string &id)
{
	unsigned char digest[EVP_MAX_MD_SIZE];
	unsigned int length = 0;
	EVP_Digest(id.data(), id.size(), digest, &length, EVP_sha256(), nullptr);
	static const char hex[] = "0123456789abcdef";
	std::string name = "~";
	// Two digits for each of the first 16 digest bytes make the 32 digits.
	for (unsigned int i = 0; i < 16 && i < length; ++i) {
		name += hex[digest[i] >> 4];
		name += hex[digest[i] & 15];
	}
	return name;
}

} // namespace

std::string DocumentFolderName(const std::string &fileId)
{
	if (fileId.empty())
		return {};
	return IsPlain(fileId) ? fileId : HashedName(fileId);
}

std::string DocumentPageFileName(const std::string &fileId, int index, bool thumbnail)
{
	const std::string folder = DocumentFolderName(fileId);
	if (folder.empty())
		return {};
	char suffix[32];
	// Index 7 as a thumbnail gives "_0007_s.jpeg".
	std::snprintf(suffix, sizeof(suffix), "_%04d%s.jpeg", index, thumbnail ? "_s" : "");
	return folder + suffix;
}
