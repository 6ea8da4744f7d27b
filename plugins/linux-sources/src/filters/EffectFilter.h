#pragma once

#include <obs.h>

// The part every shader filter of this module shares: its effect, loaded once per filter
// from the module's data folder, and the draw of the parent through it.
class EffectFilter
{
public:
	// Loads "effects/<file>"; a file that is missing or does not compile leaves the
	// filter drawing its parent unchanged, with one log line.
	EffectFilter(obs_source_t *context, const char *kind, const char *file);
	~EffectFilter();
	EffectFilter(const EffectFilter &) = delete;
	EffectFilter &operator=(const EffectFilter &) = delete;

	gs_eparam_t *Param(const char *name) const;

	// Graphics thread. Begins the parent's draw; false when it was drawn without the
	// effect (no effect, or libobs skipped the filter), and the caller stops.
	bool Begin(obs_allow_direct_render direct = OBS_ALLOW_DIRECT_RENDERING);
	// Graphics thread: after setting the effect's parameters.
	void End();

	obs_source_t *Context() const { return context; }

private:
	obs_source_t *context;
	gs_effect_t *effect = nullptr;
};
