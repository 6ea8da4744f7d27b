// The SDK's entry points.

#include "TrtcCloudImpl.h"

namespace
{
TrtcCloudImpl *cloud = nullptr; // under TrtcControl().engineMutex
}

trtc::ITRTCCloud *getTRTCShareInstance()
{
	std::lock_guard<std::mutex> lock(TrtcControl().engineMutex);
	// Built on first use; after a destroy, the next call builds a new one.
	if (!cloud) {
		TrtcControl().calls.Add("getTRTCShareInstance");
		cloud = new TrtcCloudImpl;
		TrtcControl().engine = cloud;
	}
	return cloud;
}

void destroyTRTCShareInstance()
{
	TrtcCloudImpl *old;
	{
		// The pointer is detached under the lock but shut down outside it, so a callback waiting
		// for engineMutex cannot hold up Shutdown.
		std::lock_guard<std::mutex> lock(TrtcControl().engineMutex);
		old = cloud;
		cloud = nullptr;
		TrtcControl().engine = nullptr;
	}
	TrtcControl().calls.Add("destroyTRTCShareInstance");
	if (!old)
		return;
	old->Shutdown();
	delete old;
}
