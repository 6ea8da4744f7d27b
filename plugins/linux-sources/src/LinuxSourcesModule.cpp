#include <obs-module.h>

#include "SourceKinds.h"

OBS_DECLARE_MODULE()
OBS_MODULE_USE_DEFAULT_LOCALE("linux-sources", "en-US")

MODULE_EXPORT const char *obs_module_description(void)
{
	return "Cameras, screen and window capture, images, text, media files, documents, audio inputs and their filters on Linux";
}

// One line per source or filter kind: a new kind adds its Register function here and in SourceKinds.h.
static void (*const kRegistrations[])() = {
	RegisterCameraSource,
	RegisterMonitorCapture,
	RegisterWindowCapture,
	RegisterImageSource,
	RegisterTextSource,
	RegisterAudioCaptureSources,
	RegisterMediaSource,
	RegisterDocumentSource,
	RegisterSceneDrawFilter,
	RegisterChromaKeyFilter,
	RegisterColorFilter,
	RegisterScrollFilter,
	RegisterGainFilter,
	RegisterNoiseSuppressFilter,
	RegisterGlowskinFilter,
};

bool obs_module_load(void)
{
	for (auto registerKind : kRegistrations)
		registerKind();
	return true;
}
