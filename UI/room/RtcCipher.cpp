/*
 * Turns the encrypted data of a credential reply into plain text in three steps: hex to cipher
 * bytes, AES-128-CBC to base64 text, base64 to the result. Both decoders skip characters they do
 * not know instead of failing, so bad input shows up as short or empty text. The functions share
 * no state.
 */
#include "RtcCipher.h"
#include "RtcCipherKey.h"

#include <openssl/evp.h>

#include <cstring>
#include <memory>
#include <vector>

size_t AES_CBC_decrypt_buffer(uint8_t *output, const uint8_t *input, size_t length,
			      const uint8_t *key, const uint8_t *iv)
{
	// For a length of 37, whole is 32 and the last 5 output bytes are zeroed.
	const size_t whole = length - length % 16;
	if (length > whole)
		memset(output + whole, 0, length - whole);
	if (whole == 0)
		return 0;

	std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(
	    EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
	int written = 0;
	int finalWritten = 0;
	// Padding is switched off because the input is whole blocks and the zero bytes after the text
	// are cut off later; with it on, the final call would reject a last block that lacks valid
	// padding. Each step runs only if those before it succeeded.
	bool ok = context &&
		  EVP_DecryptInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, key, iv) == 1 &&
		  EVP_CIPHER_CTX_set_padding(context.get(), 0) == 1;
	// EVP takes int lengths; the service's replies are far below that limit.
	ok = ok && whole <= 0x7ffffff0 &&
	     EVP_DecryptUpdate(context.get(), output, &written, input, int(whole)) == 1 &&
	     EVP_DecryptFinal_ex(context.get(), output + written, &finalWritten) == 1;
	// Clears whatever was decrypted before the failure. DecryptRtcCredentials does not look at the
	// count: zero bytes are outside the base64 alphabet, so it ends with an empty string.
	if (!ok) {
		memset(output, 0, whole);
		return 0;
	}
	return size_t(written + finalWritten);
}

static int HexValue(char c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	if (c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	if (c >= 'A' && c <= 'F')
		return c - 'A' + 10;
	return -1;
}

std::string DecodeHexSkipping(const std::string &text)
{
	std::string bytes;
	bytes.reserve(text.size() / 2);
	// -1 means no first digit is held. "4a 6" gives the single byte 0x4a.
	int high = -1;
	for (char c : text) {
		int value = HexValue(c);
		if (value < 0)
			continue;
		if (high < 0) {
			high = value;
		} else {
			bytes += char(high << 4 | value);
			high = -1;
		}
	}
	return bytes;
}

static int Base64Value(unsigned char c)
{
	if (c >= 'A' && c <= 'Z')
		return c - 'A';
	if (c >= 'a' && c <= 'z')
		return c - 'a' + 26;
	if (c >= '0' && c <= '9')
		return c - '0' + 52;
	if (c == '+')
		return 62;
	if (c == '/')
		return 63;
	return -1;
}

std::string DecodeBase64Skipping(const std::string &text)
{
	std::string bytes;
	bytes.reserve(text.size() * 3 / 4);
	// Each character adds 6 bits, and a byte leaves once 8 are held. "TWE=" gives "Ma": 12 bits
	// yield the first byte and leave 4, 6 more yield the second, and the 2 left over are dropped.
	uint32_t bits = 0;
	int count = 0;
	for (unsigned char c : text) {
		int value = Base64Value(c);
		if (value < 0)
			continue;
		bits = bits << 6 | uint32_t(value);
		count += 6;
		if (count >= 8) {
			count -= 8;
			bytes += char((bits >> count) & 0xff);
		}
	}
	return bytes;
}

std::string DecryptRtcCredentials(const std::string &hexData)
{
	std::string cipher = DecodeHexSkipping(hexData);
	std::vector<uint8_t> plain(cipher.size());
	AES_CBC_decrypt_buffer(plain.data(), reinterpret_cast<const uint8_t *>(cipher.data()),
			       cipher.size(), reinterpret_cast<const uint8_t *>(kRtcCipherKey),
			       reinterpret_cast<const uint8_t *>(kRtcCipherIv));
	std::string decoded =
	    DecodeBase64Skipping(std::string(reinterpret_cast<char *>(plain.data()), plain.size()));
	return decoded.substr(0, decoded.find('\0'));
}
