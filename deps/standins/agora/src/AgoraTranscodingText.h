#pragma once

#include "IAgoraRtcEngine.h"

#include <string>
#include <vector>

// The transcoding record field by field, "name=value", in the order the SDK reads it; the
// users as "transcodingUsers[i].uid=..." and so on.
void AppendTranscodingFields(const agora::rtc::LiveTranscoding &t, std::vector<std::string> &args);
// The record as the room keeps it: a JSON object.
std::string TranscodingJson(const agora::rtc::LiveTranscoding &t);
