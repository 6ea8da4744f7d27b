/*
 * Computes the signature and date that go into a request's headers, along with the encodings they
 * and the URL need. A caller builds the resource with CanonicalResource and the date with
 * HttpDate, then passes both to SignatureV1, which hashes them together with the headers and
 * encodes the digest. The functions keep no changing state, so several upload threads can sign at
 * once.
 */
#include "OssSignature.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdio>
#include <set>

namespace AlibabaCloud
{
namespace OSS
{

namespace
{

// Query parameters that name a sub-resource and so take part in the signature.
const std::set<std::string> &SignedSubresources()
{
	static const std::set<std::string> names = {
	    "acl",      "append",   "callback", "callback-var", "cors",     "delete",
	    "lifecycle", "location", "logging",  "partNumber",   "position", "referer",
	    "uploadId", "uploads",  "website",  "x-oss-process", "symlink", "tagging"};
	return names;
}

} // namespace

std::string SignatureV1(const std::string &secret, const std::string &verb,
			const std::string &contentMd5, const std::string &contentType,
			const std::string &date, const std::map<std::string, std::string> &ossHeaders,
			const std::string &resource)
{
	// The order of the lines is fixed by the service, and an empty field still keeps its line
	// break: a GET without MD5 or type starts with "GET\n\n\n".
	std::string text = verb + "\n" + contentMd5 + "\n" + contentType + "\n" + date + "\n";
	for (const auto &header : ossHeaders)
		text += header.first + ":" + header.second + "\n";
	text += resource;

	unsigned char digest[EVP_MAX_MD_SIZE];
	unsigned int length = 0;
	HMAC(EVP_sha1(), secret.data(), static_cast<int>(secret.size()),
	     reinterpret_cast<const unsigned char *>(text.data()), text.size(), digest, &length);
	return Base64Encode(digest, length);
}

std::string CanonicalResource(const std::string &bucket, const std::string &key,
			      const std::map<std::string, std::string> &query)
{
	std::string resource = "/" + bucket + "/" + key;
	char separator = '?';
	for (const auto &parameter : query) {
		// Parameters outside the set still go into the URL but not into the signature, such as
		// part-number-marker.
		if (!SignedSubresources().count(parameter.first))
			continue;
		resource += separator + parameter.first;
		if (!parameter.second.empty())
			resource += "=" + parameter.second;
		separator = '&';
	}
	return resource;
}

std::string HttpDate(time_t when)
{
	// Spelled out here: strftime would follow the process's locale, which Qt sets.
	static const char *const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
	static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
					     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
	struct tm parts;
	gmtime_r(&when, &parts);
	char text[64];
	// tm_year counts from 1900 and tm_mon from 0; time 0 gives "Thu, 01 Jan 1970 00:00:00 GMT".
	snprintf(text, sizeof(text), "%s, %02d %s %04d %02d:%02d:%02d GMT", days[parts.tm_wday],
		 parts.tm_mday, months[parts.tm_mon], parts.tm_year + 1900, parts.tm_hour,
		 parts.tm_min, parts.tm_sec);
	return text;
}

std::string Base64Encode(const unsigned char *data, size_t length)
{
	// Every 3 bytes begun take 4 characters: a 20-byte SHA-1 digest gives 4 * (22 / 3) = 28.
	std::string out(4 * ((length + 2) / 3), '\0');
	int written = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(&out[0]), data,
				      static_cast<int>(length));
	out.resize(written > 0 ? static_cast<size_t>(written) : 0);
	return out;
}

std::string PercentEncode(const std::string &text, bool keepSlash)
{
	static const char digits[] = "0123456789ABCDEF";
	std::string out;
	out.reserve(text.size());
	// Unsigned, so that bytes from 0x80 up give a valid index below: 0xC3 becomes %C3.
	for (unsigned char c : text) {
		bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
			     (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' ||
			     c == '~' || (keepSlash && c == '/');
		if (plain) {
			out += static_cast<char>(c);
		} else {
			out += '%';
			out += digits[c >> 4];
			out += digits[c & 0x0f];
		}
	}
	return out;
}

} // namespace OSS
} // namespace AlibabaCloud
