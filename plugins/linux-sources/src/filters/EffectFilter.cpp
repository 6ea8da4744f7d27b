/*
 * Loads a shader effect for a filter and draws the filter's parent through it. The constructor
 * either gets a compiled effect or logs why not and leaves the pointer null, which Begin and Param
 * test. A caller uses End only after Begin has returned true.
 */
#include "EffectFilter.h"

#include "common/SourceLog.h"

#include <obs-module.h>
#include <util/bmem.h>

#include <string>

EffectFilter::EffectFilter(obs_source_t *context, const char *kind, const char *file)
    : context(context)
{
	char *path = obs_module_file((std::string("effects/") + file).c_str());
	if (path) {
		char *errors = nullptr;
		// Effects are graphics objects, so creating one needs the graphics context; the destructor
		// enters it for the same reason.
		obs_enter_graphics();
		effect = gs_effect_create_from_file(path, &errors);
		obs_leave_graphics();
		if (!effect)
			SourceLog(LOG_ERROR, kind, "the effect '%s' does not compile: %s", path,
				  errors ? errors : "no reason given");
		bfree(errors);
	} else {
		SourceLog(LOG_ERROR, kind, "the effect file '%s' is missing", file);
	}
	bfree(path);
}

EffectFilter::~EffectFilter()
{
	obs_enter_graphics();
	gs_effect_destroy(effect);
	obs_leave_graphics();
}

gs_eparam_t *EffectFilter::Param(const char *name) const
{
	return effect ? gs_effect_get_param_by_name(effect, name) : nullptr;
}

bool EffectFilter::Begin(obs_allow_direct_render direct)
{
	if (!effect) {
		obs_source_skip_video_filter(context);
		return false;
	}
	return obs_source_process_filter_begin(context, GS_RGBA, direct);
}

void EffectFilter::End()
{
	// Zero width and height leave the size to libobs.
	obs_source_process_filter_end(context, effect, 0, 0);
}
