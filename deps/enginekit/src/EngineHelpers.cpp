/*
 * A set of independent helpers for text and files: MD5 digests in hex, percent and Base64
 * encoding, time stamps, file names cut from paths and the parsing of a size such as "1280x720".
 * They hold no state between calls. GetFileMd5 reports failure as an empty string and
 * ConvertResText as false.
 */
#include "enginekit/EngineHelpers.h"

#include <openssl/evp.h>

#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

static std::string HexDigits(const unsigned char *digest, unsigned int length, bool upperCase)
{
	const char *digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
	std::string hex;
	hex.reserve(length * 2);
	for (unsigned int i = 0; i < length; i++) {
		// The high half of the byte comes first: 0xAF gives "AF" or "af".
		hex += digits[digest[i] >> 4];
		hex += digits[digest[i] & 0x0f];
	}
	return hex;
}

std::string GenerateMd5(const std::string &text, bool upperCase)
{
	unsigned char digest[EVP_MAX_MD_SIZE];
	unsigned int length = 0;
	EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
	return HexDigits(digest, length, upperCase);
}

std::string GetFileMd5(const std::string &path, bool upperCase)
{
	int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
	if (file < 0)
		return std::string();
	posix_fadvise(file, 0, 0, POSIX_FADV_SEQUENTIAL);
	EVP_MD_CTX *context = EVP_MD_CTX_new();
	EVP_DigestInit_ex(context, EVP_md5(), nullptr);
	std::vector<unsigned char> buffer(1024 * 1024);
	ssize_t got = 0;
	while ((got = read(file, buffer.data(), buffer.size())) > 0)
		EVP_DigestUpdate(context, buffer.data(), size_t(got));
	unsigned char digest[EVP_MAX_MD_SIZE];
	unsigned int length = 0;
	EVP_DigestFinal_ex(context, digest, &length);
	EVP_MD_CTX_free(context);
	close(file);
	// The loop ends both at the end of the file and on a read error; only the error leaves got
	// negative. The digest of the part read so far is then dropped. An empty file still has a
	// digest, that of no bytes.
	return got < 0 ? std::string() : HexDigits(digest, length, upperCase);
}

int64_t GetCurrentTimestampMS()
{
	using namespace std::chrono;
	return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

static bool IsUnreserved(unsigned char c)
{
	return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
	       c == '-' || c == '_' || c == '.' || c == '~';
}

std::string urlEncode(const std::string &text)
{
	static const char digits[] = "0123456789ABCDEF";
	std::string out;
	out.reserve(text.size() * 3);
	// Unsigned bytes keep the shift below within 0 to 15 for bytes from 0x80 up; each byte of a
	// UTF-8 character is escaped by itself, so "é" becomes "%C3%A9".
	for (unsigned char c : text) {
		if (IsUnreserved(c)) {
			out += static_cast<char>(c);
		} else {
			out += '%';
			out += digits[c >> 4];
			out += digits[c & 0x0f];
		}
	}
	return out;
}

std::string base64_encode(const unsigned char *data, size_t length)
{
	static const char alphabet[] =
		"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
	std::string out;
	out.reserve((length + 2) / 3 * 4);
	size_t i = 0;
	// Three bytes make 24 bits, written as four groups of six: "Man" gives "TWFu". The test adds
	// to i instead of subtracting from length, which would wrap for lengths below two.
	for (; i + 2 < length; i += 3) {
		uint32_t v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
		out += alphabet[(v >> 18) & 63];
		out += alphabet[(v >> 12) & 63];
		out += alphabet[(v >> 6) & 63];
		out += alphabet[v & 63];
	}
	// One or two bytes remain and are padded to four characters: "M" gives "TQ==" and "Ma" gives
	// "TWE=".
	if (i < length) {
		uint32_t v = data[i] << 16;
		if (i + 1 < length)
			v |= data[i + 1] << 8;
		out += alphabet[(v >> 18) & 63];
		out += alphabet[(v >> 12) & 63];
		out += (i + 1 < length) ? alphabet[(v >> 6) & 63] : '=';
		out += '=';
	}
	return out;
}

std::string GetPathName(const std::string &path, bool withExtension)
{
	size_t slash = path.find_last_of("/\\");
	std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
	if (!withExtension) {
		size_t dot = name.find_last_of('.');
		// A dot in first place belongs to the name, so ".profile" stays whole; only the last
		// extension goes, so "a.tar.gz" becomes "a.tar".
		if (dot != std::string::npos && dot > 0)
			name.erase(dot);
	}
	return name;
}

std::string CurrentDateTimeString()
{
	std::time_t now = std::time(nullptr);
	std::tm local{};
	localtime_r(&now, &local);
	char text[32];
	std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local);
	return text;
}

namespace
{

// Reads the decimal digits at text into value; the end of the digits, or null when there
// are none or the number does not fit.
const char *ReadSide(const char *text, uint32_t &value)
{
	uint64_t number = 0;
	const char *end = text;
	for (; *end >= '0' && *end <= '9'; ++end) {
		number = number * 10 + uint64_t(*end - '0');
		// Checked after each digit, so the 64-bit number cannot overflow before it is refused.
		if (number > UINT32_MAX)
			return nullptr;
	}
	if (end == text)
		return nullptr;
	value = uint32_t(number);
	return end;
}

} // namespace

bool ConvertResText(const char *text, uint32_t &cx, uint32_t &cy)
{
	if (!text)
		return false;
	uint32_t width = 0;
	uint32_t height = 0;
	const char *rest = ReadSide(text, width);
	if (!rest || (*rest != 'x' && *rest != 'X'))
		return false;
	rest = ReadSide(rest + 1, height);
	// The second number must reach the end of the text, so "1280x720p" is refused. The caller's cx
	// and cy are written only after every check has passed.
	if (!rest || *rest != '\0' || width == 0 || height == 0)
		return false;
	cx = width;
	cy = height;
	return true;
}
