// The engine's static entry points.

#include "RtcEngineImpl.h"
#include "StandinState.h"

// The registry lock covers both the check and the construction, so two first calls at once can't
// build two engines. A later call gets the existing engine, and its context is neither applied nor
// logged.
UCloudRtcEngine *UCloudRtcEngine::sharedInstance(const UCloudRtcInitContext &context)
{
	std::lock_guard<std::mutex> lock(RtcEngineImpl::RegistryMutex());
	RtcEngineImpl *&engine = RtcEngineImpl::Current();
	if (!engine) {
		Standin().calls.Add("UCloudRtcEngine::sharedInstance",
				    {Field("consoleLog", context.consoleLog),
				     Field("logDir", context.logDir),
				     Field("logName", context.logName),
				     Field("logMaxBytes", context.logMaxBytes)});
		engine = new RtcEngineImpl(context);
	}
	return engine;
}

void UCloudRtcEngine::destroy()
{
	RtcEngineImpl *engine;
	{
		std::lock_guard<std::mutex> lock(RtcEngineImpl::RegistryMutex());
		engine = RtcEngineImpl::Current();
		// Emptying the slot under the lock lets one caller alone take the engine. Shutdown and
		// delete then run with the lock released.
		RtcEngineImpl::Current() = nullptr;
	}
	Standin().calls.Add("UCloudRtcEngine::destroy");
	if (!engine)
		return;
	engine->Shutdown();
	delete engine;
}

const char *UCloudRtcEngine::getSdkVersion()
{
	return "4.3.1-standin";
}
