#pragma once

#include <cstdint>

struct obs_source;
typedef struct obs_source obs_source_t;

// Graphics thread, inside a display's draw callback: the source, taken as width x height,
// drawn fitted and centred into the display of cx x cy, keeping its proportions.
void DrawSourceFitted(obs_source_t *source, int32_t width, int32_t height, uint32_t cx,
		      uint32_t cy);
