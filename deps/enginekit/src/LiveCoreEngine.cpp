#include "enginekit/LiveCoreEngine.h"
#include "enginekit/EnginePaths.h"
#include "EngineCallLog.h"

#include <obs.h>
#include <util/platform.h>

LiveCoreEngine *LiveCoreEngine::GetEngine()
{
	// The engine outlives every caller: it is never destroyed, only closed.
	static LiveCoreEngine *engine = new LiveCoreEngine();
	return engine;
}

void LiveCoreEngine::Record(const std::string &call)
{
	RecordEngineCall(call);
}

bool LiveCoreEngine::OpenProfile(const std::string &fileName)
{
	Record("OpenProfile(" + fileName + ")");
	if (profile) {
		config_close(profile);
		profile = nullptr;
	}

	char folder[512];
	if (GetConfigPath(folder, sizeof(folder), "korvolive-studio/profiles") <= 0 ||
	    os_mkdirs(folder) == MKDIR_ERROR) {
		blog(LOG_ERROR, "[engine]: no folder for the profile '%s'", fileName.c_str());
		return false;
	}

	std::string path = std::string(folder) + "/" + fileName;
	if (config_open(&profile, path.c_str(), CONFIG_OPEN_ALWAYS) != CONFIG_SUCCESS) {
		blog(LOG_ERROR, "[engine]: failed to open the profile '%s'", fileName.c_str());
		config_close(profile);
		profile = nullptr;
		return false;
	}
	return true;
}

void LiveCoreEngine::ResetOutputMode(int mode)
{
	Record("ResetOutputMode(" + std::to_string(mode) + ")");
	if (mode < OutputModeCDN || mode > OutputModeRecord) {
		blog(LOG_WARNING, "[engine]: output mode %d refused", mode);
		return;
	}
	outputMode.store(mode);
}

void LiveCoreEngine::CloseEngine()
{
	Record("CloseEngine");
	{
		// Waits for a callback that is running on an output or filter thread.
		std::lock_guard<std::mutex> lock(callbackMutex);
		outputCallback = nullptr;
		outputContext = nullptr;
		speechCallback = nullptr;
		speechParam = nullptr;
		speechActive = false;
	}
	ReleaseOutput();
	if (profile) {
		config_close(profile);
		profile = nullptr;
	}
}
