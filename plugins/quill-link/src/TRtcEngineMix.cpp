// The host's CDN push with its mix and app-data messages, and the playback device.

#include "TRtcEngine.h"

#include "QuillRules.h"

#include <ITRTCCloud.h>
#include <RtcMixLayout.h>

#include <chrono>
#include <cstdio>

namespace
{

// An id that does not parse is warned about but does not stop the caller, which goes on with the
// value as it stands, initially 0.
uint32_t CdnId(const std::string &text, const char *what)
{
	uint32_t value = 0;
	if (!ParseDecimalId(text, &value))
		blog(LOG_WARNING, "[TRTCEngine]: the CDN %s id '%s' is not a decimal number", what,
		     text.c_str());
	return value;
}

// Uses the steady clock, so changes to the system time do not disturb it. Only differences between
// two results mean anything.
int64_t MonotonicMs()
{
	return std::chrono::duration_cast<std::chrono::milliseconds>(
		   std::chrono::steady_clock::now().time_since_epoch())
	    .count();
}

} // namespace

// Leaves pushState alone: callers own the state, and the result arrives in
// onStartPublishCDNStream. The parameters are rebuilt from members each time, so the listener can
// call it again for a re-push.
void TRtcEngine::StartPush()
{
	if (!cloud)
		return;
	trtc::TRTCPublishCDNParam param;
	param.appId = CdnId(cdnAppId, "application");
	param.bizId = CdnId(cdnBizId, "business");
	param.url = url.c_str();
	cloud->startPublishCDNStream(param);
}

// On the SDK's callback thread; any worker before is stopped and joined first.
void TRtcEngine::StartAppData()
{
	// Held across the join and the new start, so two threads cannot join or replace the same
	// handle. The join has to come first, since assigning to a joinable std::thread terminates the
	// process.
	std::lock_guard<std::mutex> thread(appDataThreadMutex);
	JoinAppData();
	// Set before the thread exists; otherwise the loop could see false and end without sending.
	appDataRunning = true;
	appDataWorker = std::thread(&TRtcEngine::AppDataLoop, this);
}

void TRtcEngine::StopAppData()
{
	// Returns only once the worker has ended, so no message is sent afterwards. Without a worker
	// it does nothing more than clear the flag.
	std::lock_guard<std::mutex> thread(appDataThreadMutex);
	JoinAppData();
}

// Under appDataThreadMutex.
void TRtcEngine::JoinAppData()
{
	{
		// The flag changes under the mutex so the worker cannot miss the wake between testing it
		// and falling asleep. The inner scope releases the mutex before the join, because the
		// worker needs it to finish.
		std::lock_guard<std::mutex> lock(appDataMutex);
		appDataRunning = false;
	}
	appDataWake.notify_all();
	if (appDataWorker.joinable())
		appDataWorker.join();
}

// On the app-data worker: the push's age in every message, every 2 s from the start (a
// late message does not delay the next); a stop wakes it at once.
void TRtcEngine::AppDataLoop()
{
	const auto start = std::chrono::steady_clock::now();
	const int64_t startMs = MonotonicMs();
	std::unique_lock<std::mutex> lock(appDataMutex);
	for (int sent = 1; appDataRunning; ++sent) {
		// The mutex is free during the SDK call, so a stop can set the flag without waiting for
		// the send.
		lock.unlock();
		char text[64];
		int length = snprintf(text, sizeof(text), "{\"app_data\":\"%lld\"}",
				      (long long)(MonotonicMs() - startMs));
		cloud->sendSEIMsg(reinterpret_cast<const uint8_t *>(text), uint32_t(length), 1);
		lock.lock();
		// The deadline counts from the start, not from the last send. If the third message, due at
		// 4000 ms, finishes at 4700, the next is still due at 6000. A deadline already past
		// returns at once.
		appDataWake.wait_until(lock, start + std::chrono::milliseconds(2000) * sent,
				       [this] { return !appDataRunning; });
	}
}

// Builds the whole mix configuration anew from the stored users, mode and output settings. It
// takes mixMutex itself, so callers must have released it.
void TRtcEngine::ApplyMix()
{
	std::vector<std::string> users;
	int mode;
	{
		// Copying lets the SDK call run without the lock. The copy also keeps alive the strings
		// that the userId pointers refer to below.
		std::lock_guard<std::mutex> lock(mixMutex);
		users = mixUsers;
		mode = mixLayoutMode;
	}
	trtc::TRTCTranscodingConfig config;
	config.mode = trtc::TRTC_TranscodingConfigMode_Manual;
	config.appId = CdnId(cdnAppId, "application");
	config.bizId = CdnId(cdnBizId, "business");
	config.videoWidth = uint32_t(width);
	config.videoHeight = uint32_t(height);
	config.videoBitrate = uint32_t(bitrate);
	config.videoFramerate = uint32_t(fps);
	config.videoGOP = 2;
	config.backgroundColor = 0;
	config.backgroundImage = nullptr;
	config.audioSampleRate = 48000;
	// 64 per channel, so stereo asks for 128.
	config.audioBitrate = uint32_t(channels) * 64;
	config.audioChannels = uint32_t(channels);
	config.streamId = nullptr;
	// With no users nothing is sent, which leaves any mix sent earlier in place.
	if (users.empty() || !cloud)
		return;
	std::vector<MixRect> rects = MixLayoutRects(mode, int(users.size()), width, height);
	std::vector<trtc::TRTCMixUser> mixUsersArray(rects.size());
	// Rectangle i belongs to user i, so the list's order decides the places and user 0 is the main
	// one. A mode that places nobody gives no rectangles, and the array goes out as null with size
	// 0.
	for (size_t i = 0; i < rects.size(); ++i) {
		trtc::TRTCMixUser &user = mixUsersArray[i];
		user.userId = users[i].c_str();
		user.roomId = nullptr;
		user.rect.left = rects[i].left;
		user.rect.top = rects[i].top;
		user.rect.right = rects[i].right;
		user.rect.bottom = rects[i].bottom;
		user.zOrder = rects[i].zOrder;
		user.pureAudio = false;
		user.streamType = trtc::TRTCVideoStreamTypeBig;
	}
	config.mixUsersArray = mixUsersArray.empty() ? nullptr : mixUsersArray.data();
	config.mixUsersArraySize = uint32_t(mixUsersArray.size());
	cloud->setMixTranscodingConfig(&config);
}

void TRtcEngine::SetMixLayoutMode(int mode)
{
	if (!IsHost())
		return;
	blog(LOG_INFO, "[TRTCEngine]: UpdateMixLayoutMode, mixStreamEnabled:%d, layout:%d",
	     mixStreamEnabled, mode);
	bool armed;
	{
		// The mode is stored even while the mix is not armed, so the next ApplyMix uses it.
		std::lock_guard<std::mutex> lock(mixMutex);
		mixLayoutMode = mode;
		armed = mixArmed;
	}
	if (mixStreamEnabled && armed)
		ApplyMix();
}

void TRtcEngine::UpdateStreamMixLayout(const std::vector<std::string> &list)
{
	if (!IsHost())
		return;
	blog(LOG_INFO, "[TRTCEngine]: UpdateStreamMixLayout,mixStreamEnabled:%d, user count:%d",
	     mixStreamEnabled, int(list.size()));
	// Outside Starting and Running the list is dropped, not kept for later.
	const int state = pushState.load();
	if (state != int(PushState::Starting) && state != int(PushState::Running))
		return;
	bool apply = false;
	{
		std::lock_guard<std::mutex> lock(mixMutex);
		mixUsers = list;
		// Two users arm the mix, and it then stays armed for shorter lists. Lists of 1, 2 and 1
		// users give no call, a call and a call: the last one is needed to take the departed user
		// out of the picture.
		if (mixStreamEnabled && (list.size() >= 2 || mixArmed)) {
			mixArmed = true;
			apply = true;
		}
	}
	if (apply)
		ApplyMix();
}

// Appends to the caller's vector without clearing it. Each record copies its texts into its own
// fields, so the collection can be released afterwards.
void TRtcEngine::EnumPlaybackDevices(std::vector<PlaybackDeviceRecord> *devices)
{
	if (!deviceManager || !devices)
		return;
	trtc::ITXDeviceCollection *list = deviceManager->getDevicesList(trtc::TXMediaDeviceTypeSpeaker);
	if (!list)
		return;
	for (uint32_t i = 0; i < list->getCount(); ++i)
		devices->emplace_back(list->getDeviceName(i), list->getDevicePID(i));
	list->release();
}

void TRtcEngine::SetPlaybackDevice(const std::string &id)
{
	if (deviceManager)
		deviceManager->setCurrentDevice(trtc::TXMediaDeviceTypeSpeaker, id.c_str());
}

// A result of 0 can also mean that there is no device manager.
int64_t TRtcEngine::PlaybackVolume()
{
	return deviceManager ? deviceManager->getCurrentDeviceVolume(trtc::TXMediaDeviceTypeSpeaker)
			     : 0;
}

void TRtcEngine::SetPlaybackVolume(int64_t volume)
{
	if (deviceManager)
		deviceManager->setCurrentDeviceVolume(trtc::TXMediaDeviceTypeSpeaker, uint32_t(volume));
}

bool TRtcEngine::PlaybackDeviceMute()
{
	return deviceManager && deviceManager->getCurrentDeviceMute(trtc::TXMediaDeviceTypeSpeaker);
}

void TRtcEngine::MutePlaybackDevice(bool mute)
{
	if (deviceManager)
		deviceManager->setCurrentDeviceMute(trtc::TXMediaDeviceTypeSpeaker, mute);
	blog(LOG_INFO, "[TRTCEngine]: playback device mute:%d", mute);
	// The contract's answer to the procedure. It carries the requested state, not one read back
	// from the device.
	RtcOutput::EventCall(InteractEvent::PlaybackDeviceMuted)
	    .Param(mute)
	    .Send(obs_output_get_proc_handler(output));
}
