/*
 * Carries out the engine's mute switches in three ways: muting the source on an audio channel,
 * calling a procedure of the RTC output, or changing the visibility of items in the current scene.
 * Nothing is removed, so the same call with false undoes the mute.
 */
#include "enginekit/LiveCoreEngine.h"

#include <obs.h>

#include <cstring>

namespace
{

std::string Flag(const char *call, bool value)
{
	return std::string(call) + (value ? "(true)" : "(false)");
}

void MuteOutputChannel(uint32_t channel, bool mute)
{
	if (!obs_initialized())
		return;
	// Comes with a reference, so it must be released after use; an empty channel gives null.
	obs_source_t *source = obs_get_output_source(channel);
	if (source) {
		obs_source_set_muted(source, mute);
		obs_source_release(source);
	}
}

} // namespace

void LiveCoreEngine::MuteInputAudioSource(bool mute)
{
	Record(Flag("MuteInputAudioSource", mute));
	MuteOutputChannel(ChannelMicrophone, mute);
}

void LiveCoreEngine::MuteOutputAudioSource(bool mute)
{
	Record(Flag("MuteOutputAudioSource", mute));
	MuteOutputChannel(ChannelDesktopAudio, mute);
}

void LiveCoreEngine::MuteLocalAudioStream(bool mute)
{
	Record(Flag("MuteLocalAudioStream", mute));
	CallOutputProcedure(RtcOutput::Proc::MuteLocalAudioStream.name, RtcOutput::Arg::Mute, mute);
}

void LiveCoreEngine::MuteLocalVideoStream(bool mute)
{
	Record(Flag("MuteLocalVideoStream", mute));
	CallOutputProcedure(RtcOutput::Proc::MuteLocalVideoStream.name, RtcOutput::Arg::Mute, mute);
}

void LiveCoreEngine::MutePlaybackDevice(bool mute)
{
	Record(Flag("MutePlaybackDevice", mute));
	CallOutputProcedure(RtcOutput::Proc::MutePlaybackDevice.name, RtcOutput::Arg::Mute, mute);
}

// Hides the named source; without one of that name, every camera of the current scene.
void LiveCoreEngine::MuteLocalVideoSource(const std::string &name, bool mute)
{
	Record(Flag("MuteLocalVideoSource", mute));
	if (!obs_initialized())
		return;
	obs_source_t *scene = obs_get_output_source(ChannelScene);
	// Gives null for a null source or one that is not a scene, and the release at the end accepts
	// null, so an empty channel needs no branch of its own.
	obs_scene_t *sceneData = obs_scene_from_source(scene);
	if (sceneData) {
		// Searches the top level of the scene only and adds no reference to the item; the scene
		// held above keeps it valid.
		obs_sceneitem_t *named = obs_scene_find_source(sceneData, name.c_str());
		if (named) {
			obs_sceneitem_set_visible(named, !mute);
		} else {
			// The address of mute is passed as the void pointer and negated: true hides each
			// camera, false shows it. Returning true continues to the next item, so several
			// cameras can change in one call.
			auto hideCamera = [](obs_scene_t *, obs_sceneitem_t *item, void *hide) {
				obs_source_t *source = obs_sceneitem_get_source(item);
				if (strcmp(obs_source_get_id(source), "dshow_input") == 0)
					obs_sceneitem_set_visible(item,
								  !*static_cast<bool *>(hide));
				return true;
			};
			obs_scene_enum_items(sceneData, hideCamera, &mute);
		}
	}
	obs_source_release(scene);
}
