#pragma once

// What tests see of and do to the TRTC SDK stand-in: the calls made on it (with the
// transcoding record field by field and every SEI message), the frames pushed into it, its
// remote views and devices, and callbacks scripted by hand.

#include "ITRTCCloud.h"

#include <RtcStandinProbeFunctions.h>

#include <functional>
#include <string>
#include <vector>

#define TRTC_PROBE_API __attribute__((visibility("default")))

namespace TrtcProbe
{

RTC_STANDIN_PROBE_FUNCTIONS(TRTC_PROBE_API)

// Runs call with every registered callback on the SDK's callback thread. False without
// an engine.
TRTC_PROBE_API bool Emit(std::function<void(trtc::ITRTCCloudCallback *)> call);

} // namespace TrtcProbe
