#include "AudioCalls.h"

#include "RoomClient.h"

#include <obs.h>

namespace
{

constexpr uint32_t kMicrophoneChannel = 2;

} // namespace

OBSSource GetOutputChannelSource(uint32_t channel)
{
	if (!obs_initialized())
		return nullptr;
	OBSSourceAutoRelease source = obs_get_output_source(channel);
	return source.Get();
}

void RequestMicrophoneMute(obs_source_t *source, bool mute)
{
	if (!source)
		return;
	OBSSource microphone = GetOutputChannelSource(kMicrophoneChannel);
	if (source == microphone)
		RoomClient::Instance()->MuteUserAudio(mute);
	else
		obs_source_set_muted(source, mute);
}

// The engine reaches the playback device through its RTC output, which does not exist yet.
int GetPlaybackVolume()
{
	return 0;
}

bool GetPlaybackDeviceMute()
{
	return false;
}

void SetPlaybackVolume(int)
{
}
