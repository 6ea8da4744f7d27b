/*
 * Sends pocketsphinx's log through OBS before registering the two filter kinds, and hands the
 * logging back when the module unloads.
 */
#include <obs-module.h>

#include "SpeechCaptionKinds.h"
#include "SpeechRecognizer.h"

OBS_DECLARE_MODULE()
OBS_MODULE_USE_DEFAULT_LOCALE("speech-captions", "en-US")

MODULE_EXPORT const char *obs_module_description(void)
{
	return "Speech recognition of an audio source (US English, pocketsphinx) and captions on the canvas";
}

bool obs_module_load(void)
{
	SpeechRecognizer::LogThroughObs(true);
	RegisterSpeechRecognitionFilter();
	RegisterCaptionPlacementFilter();
	return true;
}

void obs_module_unload(void)
{
	// The callback is code of this module, so it must be unhooked before that code is unloaded.
	SpeechRecognizer::LogThroughObs(false);
}
