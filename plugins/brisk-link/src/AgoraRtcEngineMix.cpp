// The host's CDN push with its transcoding, and the playback devices.

#include "AgoraRtcEngine.h"

#include "BriskRules.h"

#include <IAgoraRtcEngine.h>
#include <RtcMixLayout.h>

#include <cstring>

// Builds the whole transcoding configuration anew from the current fields and sends it, so callers
// change a field first and then call this.
void AgoraRtcEngine::ApplyTranscoding()
{
	std::vector<uint32_t> users;
	int mode;
	{
		// The shared layout is copied so that mixMutex is not held during the SDK call.
		std::lock_guard<std::mutex> lock(mixMutex);
		users = mixUsers;
		mode = mixLayoutMode;
	}
	// With no users nothing is sent, and the SDK keeps the configuration it last got.
	if (!rtcEngine || users.empty())
		return;
	// Shown by the CDN where the mix has no picture; none without an address.
	agora::rtc::RtcImage background;
	// Only a pointer into cdnBackground is stored, so the string must stay unchanged until
	// setLiveTranscoding has been called.
	background.url = cdnBackground.c_str();
	background.width = width;
	background.height = height;
	agora::rtc::LiveTranscoding transcoding;
	transcoding.width = width;
	transcoding.height = height;
	transcoding.videoBitrate = bitrate;
	transcoding.videoFramerate = fps;
	transcoding.lowLatency = false;
	// One key frame every two seconds: at 30 fps the GOP is 60 frames.
	transcoding.videoGop = 2 * fps;
	transcoding.videoCodecProfile = 100;
	transcoding.backgroundImage = cdnBackground.empty() ? nullptr : &background;
	transcoding.audioSampleRate = samplesPerSec;
	transcoding.audioBitrate = 128;
	transcoding.audioChannels = channels;

	// Rectangle i goes to user i. The loop needs MixLayoutRects to return no more rectangles than
	// there are users.
	std::vector<MixRect> rects = MixLayoutRects(mode, int(users.size()), width, height);
	std::vector<agora::rtc::TranscodingUser> placed(rects.size());
	for (size_t i = 0; i < rects.size(); ++i) {
		placed[i].uid = users[i];
		placed[i].x = rects[i].left;
		placed[i].y = rects[i].top;
		placed[i].width = rects[i].Width();
		placed[i].height = rects[i].Height();
		placed[i].zOrder = rects[i].zOrder;
		placed[i].alpha = 1.0;
		placed[i].audioChannel = 0;
	}
	transcoding.userCount = unsigned(placed.size());
	transcoding.transcodingUsers = placed.empty() ? nullptr : placed.data();
	rtcEngine->setLiveTranscoding(transcoding);
}

// The layout is sent before the address is added. True means that the SDK took the request;
// whether the push runs is reported later to onRtmpStreamingStateChanged.
bool AgoraRtcEngine::PublishToCdn()
{
	if (!rtcEngine)
		return false;
	ApplyTranscoding();
	return rtcEngine->addPublishStreamUrl(url.c_str(), mixStreamEnabled) == 0;
}

bool AgoraRtcEngine::RemovePublishStreamUrl()
{
	return rtcEngine && rtcEngine->removePublishStreamUrl(url.c_str()) == 0;
}

void AgoraRtcEngine::SetMixLayoutMode(int mode)
{
	{
		// The inner block releases mixMutex before ApplyTranscoding, which locks it again;
		// std::mutex is not recursive, so holding it would deadlock.
		std::lock_guard<std::mutex> lock(mixMutex);
		mixLayoutMode = mode;
	}
	ApplyTranscoding();
}

void AgoraRtcEngine::UpdateStreamMixLayout(const std::vector<std::string> &list)
{
	// While the push is Idle the list is dropped, not kept for later.
	if (pushState.load() == int(PushState::Idle))
		return;
	{
		std::lock_guard<std::mutex> lock(mixMutex);
		// The order of the list decides the places, and an id that ParseUid rejects still takes
		// one, as user 0.
		mixUsers.clear();
		for (const std::string &id : list)
			mixUsers.push_back(ParseUid(id));
	}
	ApplyTranscoding();
}

void AgoraRtcEngine::EnumPlaybackDevices(std::vector<PlaybackDeviceRecord> *devices)
{
	if (!deviceManager || !devices)
		return;
	agora::rtc::IAudioDeviceCollection *list = deviceManager->enumeratePlaybackDevices();
	if (!list)
		return;
	char current[512] = {};
	deviceManager->getPlaybackDevice(current);
	for (int i = 0; i < list->getCount(); ++i) {
		char name[512] = {}, id[512] = {};
		if (list->getDevice(i, name, id) != 0)
			continue;
		// The current device goes to the front of the list; the others keep the SDK's order.
		if (strcmp(id, current) == 0)
			devices->insert(devices->begin(), PlaybackDeviceRecord(name, id));
		else
			devices->emplace_back(name, id);
	}
	// The collection is the caller's to release, once the loop no longer reads from it.
	list->release();
}

void AgoraRtcEngine::SetPlaybackDevice(const std::string &id)
{
	if (deviceManager)
		deviceManager->setPlaybackDevice(id.c_str());
}

int64_t AgoraRtcEngine::PlaybackVolume()
{
	int volume = 0;
	if (!deviceManager || deviceManager->getPlaybackDeviceVolume(&volume) != 0)
		return 0;
	return PlaybackVolumeOf(volume);
}

void AgoraRtcEngine::SetPlaybackVolume(int64_t volume)
{
	if (deviceManager)
		deviceManager->setPlaybackDeviceVolume(SdkVolumeOf(volume));
}

bool AgoraRtcEngine::PlaybackDeviceMute()
{
	bool mute = false;
	return deviceManager && deviceManager->getPlaybackDeviceMute(&mute) == 0 && mute;
}

void AgoraRtcEngine::MutePlaybackDevice(bool mute)
{
	if (!deviceManager || deviceManager->setPlaybackDeviceMute(mute) != 0)
		return;
	// Sent only after the SDK accepted the change, so listeners never hear of a mute that failed.
	RtcOutput::EventCall(InteractEvent::PlaybackDeviceMuted)
	    .Param(mute)
	    .Send(obs_output_get_proc_handler(output));
	blog(LOG_INFO, "[RTCEngine]:playback devices muted:%d", mute);
}
