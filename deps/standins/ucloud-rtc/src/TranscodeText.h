#pragma once

#include "UCloudRtcComDefine.h"

#include <string>
#include <vector>

// The mix record field by field, "name=value", in the order the SDK reads it; the users
// as "users[i].userId=..." and "users[i].mediaType=...".
void AppendTranscodeFields(const UCloudRtcTranscodeConfig *config, std::vector<std::string> &args);
// The mix record as the room records it: a JSON object with the same names.
std::string TranscodeJsonText(const UCloudRtcTranscodeConfig &config);
