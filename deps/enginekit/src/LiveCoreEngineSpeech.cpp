#include "enginekit/LiveCoreEngine.h"
#include "enginekit/EngineSourceIds.h"

#include <obs.h>

#include <cstring>
#include <mutex>

// Speech captions: the speech filter on the microphone and the caption text source that
// output channel 3 draws over the canvas.

namespace
{

// The caption's look; the placement filter sizes it to the canvas.
const int kCaptionFontSize = 64;
const char kCaptionName[] = "Captions";

void LogLocalRecognitionOnce()
{
	static std::once_flag logged;
	std::call_once(logged, [] {
		blog(LOG_INFO, "[engine]: speech is recognised on this computer (US English); "
			       "the transcriber's credentials from the sign-in are not used");
	});
}

// The microphone's filter of that id, with a new reference.
obs_source_t *FilterOfId(obs_source_t *parent, const char *id)
{
	struct Search {
		const char *id;
		obs_source_t *found;
	} search{id, nullptr};
	obs_source_enum_filters(
		parent,
		[](obs_source_t *, obs_source_t *filter, void *param) {
			auto *s = static_cast<Search *>(param);
			if (!s->found && std::strcmp(obs_source_get_id(filter), s->id) == 0)
				s->found = obs_source_get_ref(filter);
		},
		&search);
	return search.found;
}

// A white, outlined line of text with the placement filter on it; null without a text
// module.
obs_source_t *MakeCaptionSource()
{
	OBSDataAutoRelease settings = obs_data_create();
	OBSDataAutoRelease font = obs_data_create();
	obs_data_set_string(font, "face", "Sans Serif");
	obs_data_set_string(font, "style", "Bold");
	obs_data_set_int(font, "size", kCaptionFontSize);
	obs_data_set_int(font, "flags", 1);
	obs_data_set_obj(settings, "font", font);
	obs_data_set_string(settings, "text", "");
	obs_data_set_int(settings, "color", 0xFFFFFFFF);
	obs_data_set_bool(settings, "outline", true);
	obs_source_t *caption = obs_source_create_private(EngineSourceIds::Text, kCaptionName, settings);
	if (!caption) {
		blog(LOG_WARNING, "[engine]: no module provides '%s': speech captions are not shown",
		     EngineSourceIds::Text);
		return nullptr;
	}
	OBSSourceAutoRelease placement =
		obs_source_create_private(EngineSourceIds::CaptionPlacementFilter, "Caption Placement", nullptr);
	if (placement)
		obs_source_filter_add(caption, placement);
	else
		blog(LOG_WARNING, "[engine]: no module provides '%s': captions show at the top left",
		     EngineSourceIds::CaptionPlacementFilter);
	return caption;
}

} // namespace

void LiveCoreEngine::AddNlsSpeechFilter(const std::string &appKey, const std::string &accessKeyId,
					const std::string &accessKeySecret, SpeechCallback callback,
					void *param)
{
	Record("AddNlsSpeechFilter");
	{
		std::lock_guard<std::mutex> lock(callbackMutex);
		speechCallback = callback;
		speechParam = param;
	}
	LogLocalRecognitionOnce();
	if (!started)
		return;
	OBSSourceAutoRelease microphone = obs_get_output_source(ChannelMicrophone);
	if (!microphone) {
		blog(LOG_WARNING, "[engine]: no microphone: speech is not recognised");
		return;
	}
	if (!speechFilter) {
		OBSSourceAutoRelease filter = FilterOfId(microphone, EngineSourceIds::SpeechRecognitionFilter);
		if (!filter) {
			const char *id = EngineSourceIds::SpeechRecognitionFilter;
			const char *name = obs_source_get_display_name(id);
			filter = name ? obs_source_create_private(id, name, nullptr) : nullptr;
			if (!filter) {
				blog(LOG_WARNING, "[engine]: no module provides '%s': speech is not recognised", id);
			} else {
				// It hears the microphone only once switched on.
				obs_source_set_enabled(filter, false);
				obs_source_filter_add(microphone, filter);
			}
		}
		if (filter) {
			speechFilter = filter.Get();
			signal_handler_connect(obs_source_get_signal_handler(speechFilter), "speech_result",
					       ForwardSpeechResult, this);
		}
	}
	if (!captionSource) {
		OBSSourceAutoRelease caption = MakeCaptionSource();
		captionSource = caption.Get();
	}
	bool active;
	{
		std::lock_guard<std::mutex> lock(callbackMutex);
		active = speechActive;
	}
	ShowSpeech(active);
}

void LiveCoreEngine::ActiveNlsSpeechFilter(bool active)
{
	Record(std::string("ActiveNlsSpeechFilter(") + (active ? "true" : "false") + ")");
	{
		std::lock_guard<std::mutex> lock(callbackMutex);
		speechActive = active;
	}
	ShowSpeech(active);
}

void LiveCoreEngine::RemoveNlsSpeechFilter()
{
	Record("RemoveNlsSpeechFilter");
	{
		std::lock_guard<std::mutex> lock(callbackMutex);
		speechCallback = nullptr;
		speechParam = nullptr;
		speechActive = false;
	}
	ReleaseSpeech();
}

void LiveCoreEngine::ShowSpeech(bool active)
{
	if (speechFilter)
		obs_source_set_enabled(speechFilter, active);
	if (!captionSource)
		return;
	OBSSourceAutoRelease shown = obs_get_output_source(ChannelSpeechText);
	if (active) {
		OBSDataAutoRelease empty = obs_data_create();
		obs_data_set_string(empty, "text", "");
		obs_source_update(captionSource, empty);
		// Another source put on the channel stays there.
		if (!shown)
			obs_set_output_source(ChannelSpeechText, captionSource);
	} else if (shown.Get() == captionSource.Get()) {
		obs_set_output_source(ChannelSpeechText, nullptr);
	}
}

void LiveCoreEngine::ReleaseSpeech()
{
	if (speechFilter) {
		// Waits for a result being delivered; none comes afterwards.
		signal_handler_disconnect(obs_source_get_signal_handler(speechFilter), "speech_result",
					  ForwardSpeechResult, this);
		OBSSourceAutoRelease parent = obs_source_get_ref(obs_filter_get_parent(speechFilter));
		if (parent)
			obs_source_filter_remove(parent, speechFilter);
		speechFilter = nullptr;
		// libobs ends sources on a thread of its own; the filter's end waits for its
		// recogniser's thread and frees the decoder.
		obs_wait_for_destroy_queue();
	}
	if (captionSource) {
		OBSSourceAutoRelease shown = obs_get_output_source(ChannelSpeechText);
		if (shown.Get() == captionSource.Get())
			obs_set_output_source(ChannelSpeechText, nullptr);
		captionSource = nullptr;
	}
}

// The speech filter's thread.
void LiveCoreEngine::ForwardSpeechResult(void *engine, calldata_t *data)
{
	static_cast<LiveCoreEngine *>(engine)->DeliverSpeechResult(data);
}

// On the speech filter's thread.
bool LiveCoreEngine::DeliverSpeechResult(calldata_t *data)
{
	std::lock_guard<std::mutex> lock(callbackMutex);
	if (!speechCallback || !speechActive)
		return false;
	speechCallback(speechParam, data);
	return true;
}
