#pragma once

#include <cstddef>
#include <ctime>
#include <map>
#include <string>

namespace AlibabaCloud
{
namespace OSS
{

// Version 1 request signatures of the storage service, and the encodings they use.

// "Authorization: OSS <id>:<signature>": signature = Base64(HMAC-SHA1(secret, verb "\n"
// content-md5 "\n" content-type "\n" date "\n" + every x-oss- header as "name:value\n",
// names in lower case and sorted, + the resource)).
std::string SignatureV1(const std::string &secret, const std::string &verb,
			const std::string &contentMd5, const std::string &contentType,
			const std::string &date, const std::map<std::string, std::string> &ossHeaders,
			const std::string &resource);

// "/bucket/key" followed by the signed sub-resources of the query ("uploads", "uploadId",
// "partNumber", ...) sorted by name: "/b/k?partNumber=2&uploadId=x". The key is not encoded.
std::string CanonicalResource(const std::string &bucket, const std::string &key,
			      const std::map<std::string, std::string> &query);

// RFC 1123 date in GMT, as the Date header carries it.
std::string HttpDate(time_t when);

std::string Base64Encode(const unsigned char *data, size_t length);

// Percent-encodes every byte but A-Z a-z 0-9 - _ . ~ (and '/' when keepSlash).
std::string PercentEncode(const std::string &text, bool keepSlash);

} // namespace OSS
} // namespace AlibabaCloud
