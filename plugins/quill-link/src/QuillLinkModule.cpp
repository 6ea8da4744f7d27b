// The quill-link module: one raw output, "quill_link", over the Tencent TRTC SDK. The
// output's instance data holds only the output; the state lives in TRtcEngine.

#include "TRtcEngine.h"

#include <RtcOutputEngine.h>

#include <obs-module.h>

OBS_DECLARE_MODULE()

namespace
{

RtcOutputEngine *Engine()
{
	return TRtcEngine::Get();
}

const RtcOutputModule quillLink{RtcOutput::QuillLinkId, "QuillLink", "CreateQuillLink", Engine};

} // namespace

bool obs_module_load(void)
{
	RegisterRtcOutput(quillLink);
	return true;
}
