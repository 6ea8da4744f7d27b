/*
 * Gives probe code access to the live engine through the shared control; Emit returns false when
 * there is no engine.
 */
#include "AgoraProbe.h"

#include "AgoraEngineImpl.h"

namespace AgoraProbe
{

namespace
{
StandinControl &Control()
{
	return AgoraControl();
}
} // namespace

#include "StandinProbe.inc"

bool Emit(std::function<void(agora::rtc::IRtcEngineEventHandler *)> call)
{
	return Control().WithEngine<bool>(
	    [&](StandinEngine &e) { return static_cast<AgoraEngineImpl &>(e).Emit(std::move(call)); },
	    false);
}

} // namespace AgoraProbe
