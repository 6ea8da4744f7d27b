// The host's CDN push and its mix of the room.

#include "URTCEngine.h"

#include <UCloudRtcEngine.h>

#include <chrono>
#include <thread>

// With rebuild false the record of the last build is returned unchanged, which is what a repeated
// push needs. With true it is built anew from mixUsers, in list order.
MixRecord URTCEngine::CurrentMix(bool rebuild)
{
	std::lock_guard<std::mutex> lock(mutex);
	if (rebuild) {
		std::vector<std::pair<std::string, int>> members;
		for (const std::string &id : mixUsers) {
			auto found = remoteStreams.find(id);
			// A screen share wins over the camera. The type stays NONE for a listed user with no
			// stream or not in the table, such as the host's own id, since the table is filled
			// from subscriptions.
			int type = UCLOUD_RTC_MEDIATYPE_NONE;
			if (found != remoteStreams.end())
				type = found->second.hasScreen  ? UCLOUD_RTC_MEDIATYPE_SCREEN
				       : found->second.hasVideo ? UCLOUD_RTC_MEDIATYPE_VIDEO
								: UCLOUD_RTC_MEDIATYPE_NONE;
			members.emplace_back(id, type);
		}
		mix.Build(members, fps, width, height, mixLayoutMode);
	}
	return mix;
}

// On the SDK's callback thread.
void URTCEngine::FirstPush()
{
	std::this_thread::sleep_for(std::chrono::milliseconds(200));
	{
		std::lock_guard<std::mutex> lock(mutex);
		mixUsers = {rtcUid};
	}
	MixRecord record = CurrentMix(true);
	if (int ret = rtcEngine->addPublishStreamUrl(url.c_str(), &record.config))
		blog(LOG_ERROR, "[UCloudEngine]: addPublishStreamUrl error! ret:%d", ret);
	// The SDK's push reports arrive on this same thread, so none can be handled before the state
	// is Starting.
	pushState = int(PushState::Starting);
}

bool URTCEngine::AddPublishStreamUrl()
{
	if (!rtcEngine)
		return false;
	MixRecord record = CurrentMix(false);
	if (int ret = rtcEngine->addPublishStreamUrl(url.c_str(), &record.config)) {
		blog(LOG_ERROR, "[UCloudEngine]: addPublishStreamUrl error! ret:%d", ret);
		return false;
	}
	return true;
}

bool URTCEngine::RemovePublishStreamUrl()
{
	if (!rtcEngine)
		return false;
	if (int ret = rtcEngine->removePublishStreamUrl(url.c_str())) {
		blog(LOG_ERROR, "[UCloudEngine]: removePublishStreamUrl error! ret:%d", ret);
		return false;
	}
	return true;
}

bool URTCEngine::UpdateTranscodeConfig()
{
	if (!rtcEngine || !IsHost())
		return false;
	MixRecord record = CurrentMix(true);
	if (int ret = rtcEngine->updateTranscodeConfig(url.c_str(), &record.config)) {
		blog(LOG_ERROR, "[UCloudEngine]: updateTranscodeConfig error! ret:%d", ret);
		return false;
	}
	return true;
}

void URTCEngine::SetMixLayoutMode(int mode)
{
	{
		// The lock ends with this block because UpdateTranscodeConfig takes the same non-recursive
		// mutex through CurrentMix. A user who is not the host only has the mode stored.
		std::lock_guard<std::mutex> lock(mutex);
		mixLayoutMode = mode;
	}
	UpdateTranscodeConfig();
}

void URTCEngine::UpdateStreamMixLayout(const std::vector<std::string> &list)
{
	// A list given before the push starts is dropped, not kept for later: FirstPush begins with
	// the host alone.
	int state = pushState.load();
	if (!IsHost() || (state != int(PushState::Starting) && state != int(PushState::Running)))
		return;
	{
		std::lock_guard<std::mutex> lock(mutex);
		mixUsers = list;
	}
	UpdateTranscodeConfig();
}
