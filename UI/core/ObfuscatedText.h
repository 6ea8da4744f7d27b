#pragma once

#include <QString>

// The scrambling of remembered passwords in global.ini: UTF-8 bytes XORed with a fixed
// key, then Base64. It only keeps a password from being read at a glance; it protects
// nothing.
QString EncodeObfuscatedText(const QString &text);
// Characters outside the Base64 alphabet are skipped.
QString DecodeObfuscatedText(const QString &text);

// Decodes a stored value only when it is well-formed: strict Base64 whose unscrambled
// bytes are valid UTF-8 without control characters. False for a damaged value.
bool DecodeObfuscatedTextStrict(const QString &text, QString &plain);
