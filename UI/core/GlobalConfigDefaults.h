#pragma once

#include <util/config-file.h>

// Sets the defaults of global.ini for this run, removing first the user values that
// must not outlive a run (update results and addresses). Reads the optional
// "client.json" in the current directory. Returns true.
bool ApplyGlobalConfigDefaults(config_t *config);
