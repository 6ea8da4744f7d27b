#include "CameraFilterSignals.h"

#include <cstring>

bool IsFilterOfType(obs_source_t *filter, const char *id)
{
	const char *filterId = filter ? obs_source_get_id(filter) : nullptr;
	return filterId && id && std::strcmp(filterId, id) == 0;
}

obs_source_t *FindFilterOfType(obs_source_t *source, const char *id)
{
	const char *name = obs_source_get_display_name(id);
	if (!source || !name)
		return nullptr;
	obs_source_t *filter = obs_source_get_filter_by_name(source, name);
	// A filter the user named after another type's display name is not ours.
	if (filter && !IsFilterOfType(filter, id)) {
		obs_source_release(filter);
		return nullptr;
	}
	return filter;
}
