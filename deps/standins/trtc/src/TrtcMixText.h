#pragma once

#include "ITRTCCloud.h"

#include <string>
#include <vector>

// The transcoding record field by field, "name=value", in the order the SDK reads it; the
// users as "mixUsersArray[i].userId=..." and so on.
void AppendTrtcMixFields(const trtc::TRTCTranscodingConfig *config, std::vector<std::string> &args);
// The record as the room keeps it: a JSON object with the same names.
std::string TrtcMixJson(const trtc::TRTCTranscodingConfig &config);
