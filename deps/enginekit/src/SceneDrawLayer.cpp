/*
 * Attaches the drawing filter to a scene's source, after walking the filters already there so that
 * a second call on the same scene adds nothing.
 */
#include "SceneDrawLayer.h"

#include "linux-sources/SceneDrawing.h"

#include <cstring>

void AddSceneDrawFilter(obs_scene_t *scene)
{
	obs_source_t *source = obs_scene_get_source(scene);
	if (!source)
		return;
	bool present = false;
	obs_source_enum_filters(
	    source,
	    [](obs_source_t *, obs_source_t *filter, void *param) {
		    if (std::strcmp(obs_source_get_id(filter), kSceneDrawFilterId) == 0)
			    *static_cast<bool *>(param) = true;
	    },
	    &present);
	if (present)
		return;
	obs_source_t *filter =
	    obs_source_create_private(kSceneDrawFilterId, "Scene Drawing", nullptr);
	if (!filter) {
		blog(LOG_WARNING, "[engine]: no module provides '%s'; drawing on scenes is off",
		     kSceneDrawFilterId);
		return;
	}
	obs_source_filter_add(source, filter);
	// The scene's source holds its own reference after the add, so the one from creation is given
	// back.
	obs_source_release(filter);
}
