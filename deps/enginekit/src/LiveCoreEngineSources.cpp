#include "enginekit/LiveCoreEngine.h"

#include <obs.h>

// The room start's source and filter work. The audio devices, scene collection and
// filters come with the engine start; until then these calls keep only their state.

void LiveCoreEngine::LoadAudioSources()
{
	Record("LoadAudioSources");
}

void LiveCoreEngine::LoadSceneSources(SceneOrderCallback callback, void *param)
{
	Record("LoadSceneSources");
}

void LiveCoreEngine::LoadAudioFilter()
{
	Record("LoadAudioFilter");
}

void LiveCoreEngine::RemoveAudioFilter()
{
	Record("RemoveAudioFilter");
}

void LiveCoreEngine::RemoveFacebeautyFilter()
{
	Record("RemoveFacebeautyFilter");
}

void LiveCoreEngine::AddNlsSpeechFilter(const std::string &appKey, const std::string &accessKeyId,
					const std::string &accessKeySecret, SpeechCallback callback,
					void *param)
{
	Record("AddNlsSpeechFilter");
	std::lock_guard<std::mutex> lock(callbackMutex);
	speechCallback = callback;
	speechParam = param;
}

void LiveCoreEngine::ActiveNlsSpeechFilter(bool active)
{
	Record(std::string("ActiveNlsSpeechFilter(") + (active ? "true" : "false") + ")");
	std::lock_guard<std::mutex> lock(callbackMutex);
	speechActive = active;
}

void LiveCoreEngine::RemoveNlsSpeechFilter()
{
	Record("RemoveNlsSpeechFilter");
	std::lock_guard<std::mutex> lock(callbackMutex);
	speechCallback = nullptr;
	speechParam = nullptr;
	speechActive = false;
}

// On the speech filter's thread.
bool LiveCoreEngine::DeliverSpeechResult(calldata_t *data)
{
	std::lock_guard<std::mutex> lock(callbackMutex);
	if (!speechCallback || !speechActive)
		return false;
	speechCallback(speechParam, data);
	return true;
}
