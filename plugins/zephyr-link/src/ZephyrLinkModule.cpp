// The zephyr-link module: one raw output, "zephyr_link", over the UCloud RTC SDK. The
// output's instance data holds only the output; the state lives in URTCEngine.

#include "URTCEngine.h"

#include <RtcOutputEngine.h>

#include <obs-module.h>

OBS_DECLARE_MODULE()

namespace
{

RtcOutputEngine *Engine()
{
	return URTCEngine::Get();
}

const RtcOutputModule zephyrLink{RtcOutput::ZephyrLinkId, "ZephyrLink", "CreateZephyrLink",
				 Engine};

} // namespace

bool obs_module_load(void)
{
	RegisterRtcOutput(zephyrLink);
	return true;
}
