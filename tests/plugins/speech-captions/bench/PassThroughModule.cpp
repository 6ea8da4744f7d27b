// A libobs module with one audio filter that hands the sound on as it came: bench_speech's
// baseline, loaded the way the speech module is, so both filters are reached through a
// module of their own.
#include <obs-module.h>

OBS_DECLARE_MODULE()

MODULE_EXPORT const char *obs_module_description(void)
{
	return "An audio filter that passes the sound on untouched";
}

bool obs_module_load(void)
{
	obs_source_info info = {};
	info.id = "bench_pass_through_filter";
	info.type = OBS_SOURCE_TYPE_FILTER;
	info.output_flags = OBS_SOURCE_AUDIO;
	info.get_name = [](void *) { return "Pass-through"; };
	info.create = [](obs_data_t *, obs_source_t *) -> void * { return new int(0); };
	info.destroy = [](void *data) { delete static_cast<int *>(data); };
	info.filter_audio = [](void *, obs_audio_data *audio) { return audio; };
	obs_register_source(&info);
	return true;
}
