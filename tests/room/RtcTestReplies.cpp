/*
 * Builds encrypted credential replies for the tests, undoing in reverse what the room client's
 * decryption does: base64, then AES-128-CBC, then lower-case hex. It uses OpenSSL, so the client's
 * own cipher routine is checked against an independent one.
 */
#include "RtcTestReplies.h"
#include "RtcCipherKey.h"

#include <enginekit/EngineHelpers.h>

#include <openssl/evp.h>

#include <vector>

std::string SealRtcCredentials(const std::string &json)
{
	std::string plain =
	    base64_encode(reinterpret_cast<const unsigned char *>(json.data()), json.size());
	// Padding adds 1 to 16 bytes, so 32 spare bytes are enough: 48 base64 characters become 64
	// cipher bytes and 128 hex digits.
	std::vector<unsigned char> cipher(plain.size() + 32);
	int written = 0, last = 0;
	EVP_CIPHER_CTX *context = EVP_CIPHER_CTX_new();
	EVP_EncryptInit_ex(context, EVP_aes_128_cbc(), nullptr,
			   reinterpret_cast<const unsigned char *>(kRtcCipherKey),
			   reinterpret_cast<const unsigned char *>(kRtcCipherIv));
	EVP_EncryptUpdate(context, cipher.data(), &written,
			  reinterpret_cast<const unsigned char *>(plain.data()), int(plain.size()));
	EVP_EncryptFinal_ex(context, cipher.data() + written, &last);
	EVP_CIPHER_CTX_free(context);

	static const char digits[] = "0123456789abcdef";
	std::string hex;
	for (int i = 0; i < written + last; i++) {
		hex += digits[cipher[size_t(i)] >> 4];
		hex += digits[cipher[size_t(i)] & 15];
	}
	return hex;
}

std::string MakeRtcReply(const std::string &json)
{
	// Hex digits need no JSON escaping, so the sealed text can be pasted between the quotes.
	return "{\"code\": 200, \"data\": \"" + SealRtcCredentials(json) + "\"}";
}
