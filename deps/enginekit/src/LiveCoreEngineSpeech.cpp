#include "enginekit/LiveCoreEngine.h"

// The speech-recognition filter of the microphone. Recognition itself is not available
// here; the filter's callback and its switch are kept, and EngineProbe delivers results.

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
