/*
 * Resets libobs's video and audio to the engine's canvas and profile, keeping the earlier video
 * settings at hand for the case that the new ones fail.
 */
#include "EngineMediaCore.h"
#include "EngineProfile.h"

#include <obs.h>

#include <cstring>

int ResetEngineVideo(const CanvasSettings &canvas)
{
	obs_video_info previous = {};
	bool hadVideo = obs_get_video_info(&previous);

	obs_video_info ovi = {};
	ovi.graphics_module = "libobs-opengl";
	ovi.fps_num = canvas.fps;
	ovi.fps_den = 1;
	ovi.base_width = ovi.output_width = canvas.width;
	ovi.base_height = ovi.output_height = canvas.height;
	ovi.output_format = VIDEO_FORMAT_NV12;
	ovi.colorspace = VIDEO_CS_709;
	ovi.range = VIDEO_RANGE_PARTIAL;
	ovi.adapter = 0;
	ovi.gpu_conversion = true;
	ovi.scale_type = OBS_SCALE_BICUBIC;
	int code = obs_reset_video(&ovi);
	// With OBS_VIDEO_CURRENTLY_ACTIVE libobs refuses before it touches the running video, so there
	// is nothing to put back.
	if (code != OBS_VIDEO_SUCCESS && hadVideo && code != OBS_VIDEO_CURRENTLY_ACTIVE) {
		previous.graphics_module = "libobs-opengl";
		if (obs_reset_video(&previous) != OBS_VIDEO_SUCCESS)
			blog(LOG_ERROR, "[engine]: the previous video could not be restored");
	}
	return code;
}

bool ResetEngineAudio(config_t *profile)
{
	const char *setup = config_get_string(profile, "Audio", "ChannelSetup");
	obs_audio_info oai = {};
	oai.samples_per_sec = 48000;
	// A missing value, or one other than "Mono", gives stereo.
	oai.speakers = setup && strcmp(setup, "Mono") == 0 ? SPEAKERS_MONO : SPEAKERS_STEREO;
	return obs_reset_audio(&oai);
}
