/*
 * Runs the probe's calls against the engine registered in TrtcControl().
 */
#include "TRTCProbe.h"

#include "TrtcCloudImpl.h"

namespace TrtcProbe
{

namespace
{
StandinControl &Control()
{
	return TrtcControl();
}
} // namespace

#include "StandinProbe.inc"

bool Emit(std::function<void(trtc::ITRTCCloudCallback *)> call)
{
	// The cast holds because getTRTCShareInstance registers a TrtcCloudImpl as engine.
	return Control().WithEngine<bool>(
	    [&](StandinEngine &e) { return static_cast<TrtcCloudImpl &>(e).Emit(std::move(call)); },
	    false);
}

} // namespace TrtcProbe
