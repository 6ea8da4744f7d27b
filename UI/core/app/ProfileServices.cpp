#include "ProfileServices.h"
#include "OBSApp.h"

#include <enginekit/LiveCoreEngine.h>

#include <safefile/SafeConfig.h>

#include <util/config-file.h>

#include <cstring>

bool IsPortraitOrientation()
{
	config_t *profile = LiveCoreEngine::GetEngine()->Config();
	if (!profile)
		return false;
	const char *orientation = config_get_string(profile, "Video", "Orientation");
	return orientation && std::strcmp(orientation, "Portrait") == 0;
}

void SaveAllConfigs()
{
	// A failed save keeps the previous file whole and tells the host (once).
	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
	if (engine->Config())
		engine->SaveProfile();
	if (config_t *global = App()->GetGlobalConfig())
		SaveConfigSafely(global);
}
