/*
 * Looks up the source on an output channel and mutes sources, sending the microphone channel's
 * source through the room instead of muting it directly.
 */
#include "AudioCalls.h"

#include "RoomClient.h"

#include <enginekit/LiveCoreEngine.h>

#include <obs.h>

OBSSource GetOutputChannelSource(uint32_t channel)
{
	if (!obs_initialized())
		return nullptr;
	// libobs hands over a reference here: the auto-release drops it, while the returned OBSSource
	// holds its own.
	OBSSourceAutoRelease source = obs_get_output_source(channel);
	return source.Get();
}

void RequestMicrophoneMute(obs_source_t *source, bool mute)
{
	if (!source)
		return;
	OBSSource microphone = GetOutputChannelSource(ChannelMicrophone);
	if (source == microphone) {
		if (RoomClient *room = RoomClient::Instance())
			room->MuteUserAudio(mute);
	} else {
		obs_source_set_muted(source, mute);
	}
}
