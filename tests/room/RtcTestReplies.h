#pragma once

#include <string>

// Credential replies as the service builds them: hex of AES-128-CBC (project key and IV,
// PKCS#7 padding) of base64 of the JSON text.
std::string SealRtcCredentials(const std::string &json);
std::string MakeRtcReply(const std::string &json);
