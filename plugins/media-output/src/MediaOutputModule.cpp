/*
 * Registers the media output with libobs when the plugin module is loaded.
 */
#include "MediaOutput.h"

#include <obs-module.h>

OBS_DECLARE_MODULE()

MODULE_EXPORT const char *obs_module_description(void)
{
	return "Record and stream output: libx264 and AAC through FFmpeg's libraries";
}

bool obs_module_load(void)
{
	MediaOutput::Register();
	return true;
}
