#pragma once

// What tests see of and do to the Agora SDK stand-in: the calls made on it (the
// transcoding record field by field, every parameter text and every metadata message), the
// frames pushed into it, its remote views and devices, and handler calls scripted by hand.

#include "IAgoraRtcEngine.h"

#include <RtcStandinProbeFunctions.h>

#include <functional>
#include <string>
#include <vector>

#define AGORA_PROBE_API __attribute__((visibility("default")))

namespace AgoraProbe
{

RTC_STANDIN_PROBE_FUNCTIONS(AGORA_PROBE_API)

// Runs call with the engine's event handler on the SDK's callback thread. False without an
// engine.
AGORA_PROBE_API bool Emit(std::function<void(agora::rtc::IRtcEngineEventHandler *)> call);

} // namespace AgoraProbe
