// The brisk-link module: one raw output, "brisk_link", over the Agora RTC SDK. The
// output's instance data holds only the output; the state lives in AgoraRtcEngine.

#include "AgoraRtcEngine.h"

#include <RtcOutputEngine.h>

#include <obs-module.h>

OBS_DECLARE_MODULE()

namespace
{

RtcOutputEngine *Engine()
{
	return AgoraRtcEngine::Get();
}

const RtcOutputModule briskLink{RtcOutput::BriskLinkId, "BriskLink", "CreateBriskLink", Engine};

} // namespace

bool obs_module_load(void)
{
	RegisterRtcOutput(briskLink);
	return true;
}
