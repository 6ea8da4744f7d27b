// The remote-stream table with its views, and the playback device.

#include "URTCEngine.h"

#include "URTCEngineEvent.h"

#include <UCloudRtcEngine.h>
#include <UCloudRtcMediaDevice.h>

// Returns 0 when nothing changes (empty id, no media type, or a removal for an unknown user), 2
// when the user has a view and still has a stream to show in it, and 1 otherwise. Example: a
// camera in a window plus a new screen share gives 2; removing the last stream gives 1.
int URTCEngine::UpdateRemoteStream(const std::string &userId, int mediaType, bool present)
{
	if (userId.empty() || mediaType == UCLOUD_RTC_MEDIATYPE_NONE)
		return 0;
	std::lock_guard<std::mutex> lock(mutex);
	auto found = remoteStreams.find(userId);
	if (found == remoteStreams.end()) {
		if (!present)
			return 0;
		RemoteStream &stream = remoteStreams[userId];
		stream.hasVideo = mediaType == UCLOUD_RTC_MEDIATYPE_VIDEO;
		stream.hasScreen = mediaType == UCLOUD_RTC_MEDIATYPE_SCREEN;
		return 1;
	}
	RemoteStream &stream = found->second;
	// Only tells whether the host has given the user a window; the views themselves are changed in
	// SetUserView alone.
	bool hasView = stream.videoView || stream.screenView;
	if (mediaType == UCLOUD_RTC_MEDIATYPE_VIDEO)
		stream.hasVideo = present;
	else if (mediaType == UCLOUD_RTC_MEDIATYPE_SCREEN)
		stream.hasScreen = present;
	return hasView && (stream.hasVideo || stream.hasScreen) ? 2 : 1;
}

int64_t URTCEngine::GetUserView(const std::string &userId)
{
	std::lock_guard<std::mutex> lock(mutex);
	auto found = remoteStreams.find(userId);
	if (found == remoteStreams.end())
		return 0;
	return found->second.screenView ? found->second.screenView : found->second.videoView;
}

bool URTCEngine::ClearScreenStream(const std::string &userId)
{
	std::lock_guard<std::mutex> lock(mutex);
	auto found = remoteStreams.find(userId);
	if (found == remoteStreams.end())
		return false;
	// The screen view is left in place so that SetUserView still knows which window to stop.
	found->second.hasScreen = false;
	return true;
}

// Works in two steps: under the lock it updates the table and notes the old and new view, then it
// makes the SDK calls without the lock. At most one of the two views is set at a time, so one old
// window is enough. A window of 0 takes the view away.
bool URTCEngine::SetUserView(const std::string &userId, int64_t window)
{
	if (userId.empty())
		return true;
	int64_t oldWindow = 0, newWindow = 0;
	int oldType = 0, newType = 0;
	{
		std::lock_guard<std::mutex> lock(mutex);
		auto found = remoteStreams.find(userId);
		if (found == remoteStreams.end())
			return true;
		RemoteStream &stream = found->second;
		if (stream.videoView) {
			oldWindow = stream.videoView, oldType = UCLOUD_RTC_MEDIATYPE_VIDEO;
			stream.videoView = 0;
		}
		if (stream.screenView) {
			oldWindow = stream.screenView, oldType = UCLOUD_RTC_MEDIATYPE_SCREEN;
			stream.screenView = 0;
		}
		if (window) {
			// The screen share is preferred to the camera. With neither present the window is not
			// remembered, and the call still returns true.
			if (stream.hasScreen) {
				stream.screenView = window;
				newWindow = window, newType = UCLOUD_RTC_MEDIATYPE_SCREEN;
			} else if (stream.hasVideo) {
				stream.videoView = window;
				newWindow = window, newType = UCLOUD_RTC_MEDIATYPE_VIDEO;
			}
		} else if (!stream.hasVideo && !stream.hasScreen) {
			// An entry without streams stays until the host gives up its view; this is where it
			// leaves the table.
			remoteStreams.erase(found);
		}
	}
	// Without the SDK engine the call fails only if a view would have had to be started.
	if (!rtcEngine)
		return !newWindow;

	UCloudRtcVideoCanvas canvas;
	canvas.userId = userId.c_str();
	canvas.streamId = nullptr;
	canvas.renderMode = 1;
	canvas.renderType = 2;
	// The old view is stopped first, since old and new may share one window. A failed stop is only
	// logged; a failed start makes the call return false.
	if (oldWindow) {
		canvas.view = oldWindow;
		canvas.mediaType = oldType;
		if (int ret = rtcEngine->stopRemoteView(canvas))
			blog(LOG_ERROR, "[UCloudEngine]: stop remote view error! ret:%d", ret);
	}
	if (newWindow) {
		canvas.view = newWindow;
		canvas.mediaType = newType;
		if (int ret = rtcEngine->startRemoteView(canvas)) {
			blog(LOG_ERROR, "[UCloudEngine]: start remote view error! ret:%d", ret);
			return false;
		}
	}
	return true;
}

bool URTCEngine::Subscribe(const std::string &userId, int mediaType)
{
	if (!rtcEngine)
		return false;
	UCloudRtcStreamInfo info;
	info.userId = userId.c_str();
	info.mediaType = mediaType;
	if (int ret = rtcEngine->subscribe(info)) {
		blog(LOG_ERROR, "[UCloudEngine]: subscribe error! ret:%d", ret);
		return false;
	}
	return true;
}

// Adds to the caller's list without clearing it, and skips a device whose information cannot be
// read.
void URTCEngine::EnumPlaybackDevices(std::vector<PlaybackDeviceRecord> *devices)
{
	if (!mediaDevice || !devices)
		return;
	int count = mediaDevice->getPlayoutDevices();
	for (int i = 0; i < count; ++i) {
		UCloudRtcDeviceInfo info;
		if (mediaDevice->getPlayoutDeviceInfo(i, &info) == 0)
			devices->emplace_back(info.deviceName, info.deviceId);
	}
}

void URTCEngine::SetPlaybackDevice(const std::string &id)
{
	if (!mediaDevice)
		return;
	// The SDK is handed the device's full record, so the id is looked up in a fresh enumeration.
	// An unknown id leaves the current device as it is.
	int count = mediaDevice->getPlayoutDevices();
	for (int i = 0; i < count; ++i) {
		UCloudRtcDeviceInfo info;
		if (mediaDevice->getPlayoutDeviceInfo(i, &info) == 0 && id == info.deviceId) {
			mediaDevice->setPlayoutDevice(&info);
			return;
		}
	}
}

void URTCEngine::SetPlaybackVolume(int64_t volume)
{
	// While muted, the volume is only stored. Example: at 40 the mute sets the speaker to 0, a
	// change to 70 is just kept, and unmuting then applies 70.
	if (!playbackMuted && mediaDevice)
		mediaDevice->setSpeakerVolume(int(volume));
	playbackVolume = volume;
}

void URTCEngine::MutePlaybackDevice(bool mute)
{
	if (mediaDevice)
		mediaDevice->setSpeakerVolume(mute ? 0 : int(playbackVolume.load()));
	playbackMuted = mute;
	RtcOutput::EventCall(InteractEvent::PlaybackDeviceMuted)
	    .Param(mute)
	    .Send(obs_output_get_proc_handler(output));
	blog(LOG_INFO, "[UCloudEngine]: playback device mute:%d", mute);
}
