/*
 * Puts the desktop sound and the microphone on their libobs output channels and manages the
 * filters of sources. CreateAudioChannels fills a channel only while it is empty, from its saved
 * state or with a new source. The other methods look the source up again by its channel and do
 * nothing when the channel is empty. Where a method calls Record, it does so before checking its
 * conditions, so a call without effect is recorded too.
 */
#include "enginekit/LiveCoreEngine.h"
#include "enginekit/EngineSourceIds.h"

#include <obs.h>

#include <cstring>
#include <functional>
#include <utility>
#include <vector>

// The audio channels and the filters of sources.

namespace
{

struct AudioChannel {
	OutputChannel channel;
	const char *id;
};

const AudioChannel desktopAudioChannel{ChannelDesktopAudio, EngineSourceIds::DesktopAudio};
const AudioChannel microphoneChannel{ChannelMicrophone, EngineSourceIds::Microphone};

// The channel's source from its saved state when that is of the same kind, else a new one.
obs_source_t *CreateChannelSource(const AudioChannel &channel, const std::string &name,
				  obs_data_t *saved)
{
	// libobs gives null here for a type that no module registered. Creating the source would not
	// show this, because libobs makes an inert placeholder source for an unknown id.
	if (!obs_source_get_display_name(channel.id)) {
		blog(LOG_WARNING, "[engine]: no module provides '%s': audio channel %d stays empty",
		     channel.id, int(channel.channel));
		return nullptr;
	}
	// obs_data_get_string gives an empty string for a missing key, so the comparison needs no null
	// check. State of another kind falls through to a new source.
	if (saved && strcmp(obs_data_get_string(saved, "id"), channel.id) == 0) {
		if (obs_source_t *source = obs_load_source(saved)) {
			// obs_load_source only builds the source and its filters; this second step runs their
			// load callbacks.
			obs_source_load2(source);
			// The saved state brings its own name, but the name asked for now wins.
			if (name != obs_source_get_name(source))
				obs_source_set_name(source, name.c_str());
			return source;
		}
	}
	return obs_source_create(channel.id, name.c_str(), nullptr, nullptr);
}

void FillChannel(const AudioChannel &channel, const std::string &name, obs_data_t *saved)
{
	// obs_get_output_source adds a reference, which the auto-release holder drops on each way out.
	OBSSourceAutoRelease present = obs_get_output_source(channel.channel);
	if (present)
		return;
	OBSSourceAutoRelease source = CreateChannelSource(channel, name, saved);
	// The channel takes its own reference, so the source lives on when the local holder lets go.
	if (source)
		obs_set_output_source(channel.channel, source);
}

// The filter of the parent named after its type's display name, with a new reference.
obs_source_t *NamedFilter(obs_source_t *parent, const char *filterId)
{
	// AddSourceFilter names its filters the same way, and the lookup relies on that. A filter
	// under another name counts as absent.
	const char *name = obs_source_get_display_name(filterId);
	return name ? obs_source_get_filter_by_name(parent, name) : nullptr;
}

// Calls each(microphone, filter id, the filter or null) for the microphone's two filters,
// while the engine runs and has a microphone.
void EachMicrophoneFilter(
    bool started, const std::function<void(obs_source_t *, const char *, obs_source_t *)> &each)
{
	OBSSourceAutoRelease microphone =
	    started ? obs_get_output_source(ChannelMicrophone) : nullptr;
	if (!microphone)
		return;
	for (const char *id : {EngineSourceIds::NoiseSuppressFilter, EngineSourceIds::GainFilter}) {
		// The reference ends with each round of the loop, so a callback that wants to keep the
		// filter must take its own.
		OBSSourceAutoRelease filter = NamedFilter(microphone, id);
		each(microphone, id, filter);
	}
}

} // namespace

void LiveCoreEngine::CreateAudioChannels(obs_data_t *desktopAudio, obs_data_t *microphone)
{
	FillChannel(desktopAudioChannel, startParams.desktopAudioName, desktopAudio);
	FillChannel(microphoneChannel, startParams.microphoneName, microphone);
}

void LiveCoreEngine::LoadAudioSources()
{
	Record("LoadAudioSources");
	// Without saved state, an empty channel gets a new source and a filled one stays as it is, so
	// repeated calls add nothing.
	if (started)
		CreateAudioChannels(nullptr, nullptr);
}

void LiveCoreEngine::UpdateInputAudioSource()
{
	Record("UpdateInputAudioSource");
	if (!started)
		return;
	OBSSourceAutoRelease microphone = obs_get_output_source(ChannelMicrophone);
	if (!microphone)
		return;
	// These are the source's own settings. Passing them back changes no value but makes the source
	// apply them again.
	OBSDataAutoRelease settings = obs_source_get_settings(microphone);
	obs_source_update(microphone, settings);
}

void LiveCoreEngine::EnableDesktopRecord(bool enable)
{
	Record(std::string("EnableDesktopRecord(") + (enable ? "true)" : "false)"));
	if (!started)
		return;
	OBSSourceAutoRelease desktopAudio = obs_get_output_source(ChannelDesktopAudio);
	// The value is a bit mask of audio tracks: 1 sends the sound to the first track alone, 0 to
	// none. The source stays on its channel either way.
	if (desktopAudio)
		obs_source_set_audio_mixers(desktopAudio, enable ? 1 : 0);
}

bool LiveCoreEngine::IsDesktopRecord() const
{
	if (!started)
		return false;
	OBSSourceAutoRelease desktopAudio = obs_get_output_source(ChannelDesktopAudio);
	// Only the first track counts: a mask of 3 gives true, a mask of 2 gives false.
	return desktopAudio && (obs_source_get_audio_mixers(desktopAudio) & 1) != 0;
}

// Returns the filter with a reference that the caller must release, or null on failure. The parent
// holds a second reference of its own.
obs_source_t *LiveCoreEngine::AddSourceFilter(obs_source_t *parent, const char *id,
					      obs_data_t *settings, bool disabled)
{
	Record(std::string("AddSourceFilter(") + (id ? id : "") + ")");
	if (!parent || !id) {
		blog(LOG_WARNING, "%s: Null '%s' parameter", "AddSourceFilter",
		     parent ? "id" : "parent");
		return nullptr;
	}
	const char *name = obs_source_get_display_name(id);
	if (!name) {
		blog(LOG_WARNING, "[engine]: no module provides the filter '%s'", id);
		return nullptr;
	}
	obs_source_t *filter = obs_source_create(id, name, settings, nullptr);
	if (!filter) {
		blog(LOG_ERROR, "[engine]: the filter '%s' could not be created", id);
		return nullptr;
	}
	// Done before the filter is attached, so a disabled filter never works on the parent's data.
	if (disabled)
		obs_source_set_enabled(filter, false);
	obs_source_filter_add(parent, filter);
	// libobs refuses a filter that needs what the source lacks (sound on a picture).
	if (obs_filter_get_parent(filter) != parent) {
		blog(LOG_WARNING, "[engine]: the filter '%s' does not fit the source '%s'", id,
		     obs_source_get_name(parent));
		obs_source_release(filter);
		return nullptr;
	}
	return filter;
}

void LiveCoreEngine::RemoveSourceFilter(obs_source_t *parent, obs_source_t *filter)
{
	Record("RemoveSourceFilter");
	// Drops the parent's reference only; one that the caller got from AddSourceFilter is still the
	// caller's to release.
	if (parent && filter)
		obs_source_filter_remove(parent, filter);
}

void LiveCoreEngine::RemoveFacebeautyFilter()
{
	Record("RemoveFacebeautyFilter");
	if (!obs_initialized())
		return;
	// Collected first: a filter is not removed while its parent's filters are walked.
	std::vector<std::pair<OBSSource, OBSSource>> found;
	// libobs takes plain function pointers, so the lambdas capture nothing and the list travels
	// through the void pointer. The OBSSource pairs hold references, which keep parent and filter
	// alive until the removal below.
	auto visitSource = [](void *param, obs_source_t *source) {
		auto visitFilter = [](obs_source_t *parent, obs_source_t *filter, void *list) {
			const char *id = obs_source_get_id(filter);
			if (strcmp(id, EngineSourceIds::FaceBeautyFilter) == 0)
				static_cast<std::vector<std::pair<OBSSource, OBSSource>> *>(list)
				    ->emplace_back(parent, filter);
		};
		obs_source_enum_filters(source, visitFilter, param);
		return true;
	};
	obs_enum_sources(visitSource, &found);
	for (auto &pair : found)
		obs_source_filter_remove(pair.first, pair.second);
}

void LiveCoreEngine::LoadAudioFilter()
{
	Record("LoadAudioFilter");
	EachMicrophoneFilter(
	    started, [this](obs_source_t *microphone, const char *id, obs_source_t *present) {
		    // A filter already present is not added twice. The holder releases the caller's
		    // reference at once, as the microphone keeps its own.
		    if (!present)
			    OBSSourceAutoRelease added =
				AddSourceFilter(microphone, id, nullptr, false);
	    });
}

void LiveCoreEngine::RemoveAudioFilter()
{
	Record("RemoveAudioFilter");
	EachMicrophoneFilter(started,
			     [](obs_source_t *microphone, const char *, obs_source_t *present) {
				     if (present)
					     obs_source_filter_remove(microphone, present);
			     });
}
