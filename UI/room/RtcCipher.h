#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// AES-128 decryption in CBC mode of the whole 16-byte blocks of input into output (both
// length bytes long); the bytes of a trailing partial block are not read, and their
// places in output are zeroed. Returns the number of bytes decrypted. Any thread: the
// working state is the call's own.
size_t AES_CBC_decrypt_buffer(uint8_t *output, const uint8_t *input, size_t length,
			      const uint8_t *key, const uint8_t *iv);

// Two hexadecimal digits per byte; characters that are not hexadecimal digits are skipped
// and a lone last digit is dropped.
std::string DecodeHexSkipping(const std::string &text);

// Standard base64 alphabet; every byte outside it (padding included) is skipped.
std::string DecodeBase64Skipping(const std::string &text);

// The credential reply's "data": hex of AES-128-CBC cipher text (project key and IV) of
// base64 text. Returns the plain text up to its first zero byte.
std::string DecryptRtcCredentials(const std::string &hexData);
