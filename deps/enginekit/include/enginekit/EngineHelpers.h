#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Hexadecimal MD5 digest of text: lower-case for upperCase false, upper-case for true.
std::string GenerateMd5(const std::string &text, bool upperCase);

// Hexadecimal MD5 digest of a file's contents, cased as GenerateMd5's; empty when the
// file cannot be read.
std::string GetFileMd5(const std::string &path, bool upperCase);

// Milliseconds since 1970-01-01 UTC.
int64_t GetCurrentTimestampMS();

// Percent-encodes every byte except the unreserved characters A-Z a-z 0-9 - _ . ~
std::string urlEncode(const std::string &text);

// Standard base64 alphabet with padding.
std::string base64_encode(const unsigned char *data, size_t length);

// The last component of a path ('/' or '\\' separated); without its extension for
// withExtension false.
std::string GetPathName(const std::string &path, bool withExtension);

// Local time as "YYYY-MM-DD hh:mm:ss".
std::string CurrentDateTimeString();

// Reads a picture size written as "<width>x<height>" (decimal digits, a lower- or upper-case
// x, nothing else) into cx and cy. False, leaving both as they were, for any other text, a
// side of 0 or one beyond 32 bits.
bool ConvertResText(const char *text, uint32_t &cx, uint32_t &cy);
