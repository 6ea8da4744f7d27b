// The SDK's engine factory.

#include "AgoraEngineImpl.h"

agora::rtc::IRtcEngine *createAgoraRtcEngine()
{
	std::lock_guard<std::mutex> lock(AgoraControl().engineMutex);
	AgoraControl().calls.Add("createAgoraRtcEngine");
	if (AgoraControl().engine)
		return nullptr; // one engine at a time
	auto *engine = new AgoraEngineImpl;
	AgoraControl().engine = engine;
	return engine;
}
