/*
 * Checks the decryption of RTC credentials from the bottom up: the AES-CBC routine against known
 * vectors and odd lengths, then the decoders that skip foreign characters, then
 * DecryptRtcCredentials on text sealed by SealRtcCredentials. The cipher tests build their inputs
 * through DecodeHexSkipping, so a fault in that decoder shows up in them too.
 */
#include "RtcCipher.h"
#include "RtcTestReplies.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

std::vector<uint8_t> Hex(const std::string &text)
{
	std::string bytes = DecodeHexSkipping(text);
	return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

} // namespace

// FIPS-197 appendix C.1, one block with an all-zero IV.
TEST(RtcCipher, Fips197ExampleVector)
{
	std::vector<uint8_t> key = Hex("000102030405060708090a0b0c0d0e0f");
	std::vector<uint8_t> cipher = Hex("69c4e0d86a7b0430d8cdb78070b4c55a");
	// With a zero IV the CBC XOR changes nothing, so one block shows the bare block cipher's
	// result.
	std::vector<uint8_t> iv(16, 0);
	std::vector<uint8_t> plain(16);
	EXPECT_EQ(AES_CBC_decrypt_buffer(plain.data(), cipher.data(), 16, key.data(), iv.data()),
		  16u);
	EXPECT_EQ(plain, Hex("00112233445566778899aabbccddeeff"));
}

// NIST SP 800-38A F.2.2: chaining over several blocks.
TEST(RtcCipher, CbcChainingVector)
{
	std::vector<uint8_t> key = Hex("2b7e151628aed2a6abf7158809cf4f3c");
	std::vector<uint8_t> iv = Hex("000102030405060708090a0b0c0d0e0f");
	std::vector<uint8_t> cipher = Hex("7649abac8119b246cee98e9b12e9197d"
					  "5086cb9b507219ee95db113a917678b2"
					  "73bed6b8e3c1743b7116e69e22229516");
	// From the second block on, the XOR takes the previous cipher block; a routine that kept using
	// the IV would get just the first 16 bytes right.
	std::vector<uint8_t> plain(cipher.size());
	AES_CBC_decrypt_buffer(plain.data(), cipher.data(), cipher.size(), key.data(), iv.data());
	EXPECT_EQ(plain, Hex("6bc1bee22e409f96e93d7e117393172a"
			     "ae2d8a571e03ac9c9eb76fac45af8e51"
			     "30c81c46a35ce411e5fbc1191a0a52ef"));
}

// A trailing partial block is neither read nor decrypted: its output bytes are zero and
// nothing is written past the buffer (guard bytes around it stay).
TEST(RtcCipher, PartialBlockStaysInsideTheBuffers)
{
	std::vector<uint8_t> key = Hex("000102030405060708090a0b0c0d0e0f");
	std::vector<uint8_t> iv(16, 0);
	for (size_t length : {0u, 5u, 15u, 16u, 21u, 31u, 33u}) {
		std::vector<uint8_t> input(length, 0xab);
		// The output lies between two 16-byte guards. For length 21, 16 bytes are decrypted,
		// output bytes 16 to 20 must be zero and the rear guard starts at index 37 of the vector.
		std::vector<uint8_t> guarded(length + 32, 0xee);
		uint8_t *output = guarded.data() + 16;
		size_t done =
		    AES_CBC_decrypt_buffer(output, input.data(), length, key.data(), iv.data());
		EXPECT_EQ(done, length - length % 16) << length;
		for (size_t i = done; i < length; i++)
			EXPECT_EQ(output[i], 0) << length;
		for (size_t i = 0; i < 16; i++) {
			EXPECT_EQ(guarded[i], 0xee);
			EXPECT_EQ(guarded[16 + length + i], 0xee);
		}
	}
}

TEST(RtcCipher, LenientDecoders)
{
	// Foreign characters are dropped before digits are paired, so "4g1x42" reads as 41 42. A last
	// digit without a partner is lost: "414" gives one byte.
	struct Case {
		std::string hexIn, hexOut;
	} hexCases[] = {
	    {"4142", "AB"}, {"41 42\n", "AB"}, {"4g1x42", "AB"}, {"414", "A"},
	    {"", ""},       {"zz", ""},        {"6A6b", "jk"},
	};
	for (const Case &c : hexCases)
		EXPECT_EQ(DecodeHexSkipping(c.hexIn), c.hexOut) << c.hexIn;

	// The row ending in four \x04 bytes looks like decrypted text with its PKCS#7 padding still
	// on; since the decoder skips them, no separate unpadding is needed.
	struct B64 {
		std::string in, out;
	} b64Cases[] = {
	    {"YWJj", "abc"},
	    {"YWI=", "ab"},
	    {"YQ==", "a"},
	    {"Y W\x01J\x10j", "abc"},
	    {"YWJj\x04\x04\x04\x04", "abc"},
	    {"", ""},
	    {"e30=", "{}"},
	};
	for (const B64 &c : b64Cases)
		EXPECT_EQ(DecodeBase64Skipping(c.in), c.out) << c.in;
}

TEST(RtcCipher, CredentialsSealedByTheServiceOpen)
{
	const std::string json = R"({"appId":"a","token":"t\u00e9"})";
	EXPECT_EQ(DecryptRtcCredentials(SealRtcCredentials(json)), json);
	EXPECT_EQ(DecryptRtcCredentials(SealRtcCredentials(json) + "\n"), json);
	// A wrong key or damaged cipher text gives no usable JSON, never a crash.
	std::string sealed = SealRtcCredentials(json);
	// One changed digit garbles the whole first block and, through the chaining, part of the
	// second.
	sealed[0] = sealed[0] == 'f' ? '0' : 'f';
	EXPECT_NE(DecryptRtcCredentials(sealed), json);
	// Three digits make one whole byte, less than a cipher block, so there is nothing to decrypt.
	EXPECT_EQ(DecryptRtcCredentials("abc"), "");
}
