#include "SpeechCaptionKinds.h"
#include "SpeechAudioQueue.h"
#include "SpeechRecognizer.h"

#include <obs-module.h>

#include <memory>

namespace
{

// The most sound the queue holds for a recogniser that falls behind.
const uint32_t kQueueSeconds = 10;

// "speech_recognition_filter": passes its parent's sound on unchanged and hands a copy to a
// recogniser on a thread of its own (US English, pocketsphinx, model in "model_folder").
// What it recognises it tells through its signal "speech_result" (string result, bool
// final), on the recogniser's thread. Disabled, it hears nothing; enabled again, it
// starts afresh. Its procedure "get_state" tells whether the model is loaded ("ready"),
// could not be ("failed"), and how many frames it received and has decoded.
struct SpeechFilter {
	SpeechFilter(size_t capacity, size_t channels) : queue(capacity, channels) {}

	// First: what the audio thread reads lies at the start of the filter's memory.
	SpeechAudioQueue queue;
	obs_source_t *source = nullptr;
	std::unique_ptr<SpeechRecognizer> recognizer;
};

const char *SpeechFilterName(void *)
{
	return obs_module_text("SpeechRecognitionFilter");
}

// The recogniser's thread.
void SayResult(obs_source_t *source, const std::string &text, bool final)
{
	calldata_t data;
	calldata_init(&data);
	calldata_set_ptr(&data, "source", source);
	calldata_set_string(&data, "result", text.c_str());
	calldata_set_bool(&data, "final", final);
	signal_handler_signal(obs_source_get_signal_handler(source), "speech_result", &data);
	calldata_free(&data);
}

// The thread that enables or disables the filter.
void OnEnable(void *data, calldata_t *)
{
	static_cast<SpeechFilter *>(data)->recognizer->Restart();
}

void GetState(void *data, calldata_t *cd)
{
	auto *filter = static_cast<SpeechFilter *>(data);
	calldata_set_bool(cd, "ready", filter->recognizer->Ready());
	calldata_set_bool(cd, "failed", filter->recognizer->Failed());
	calldata_set_int(cd, "received", int64_t(filter->queue.Received()));
	calldata_set_int(cd, "heard", int64_t(filter->recognizer->Heard()));
}

void *SpeechFilterCreate(obs_data_t *settings, obs_source_t *source)
{
	audio_t *audio = obs_get_audio();
	const audio_output_info *info = audio ? audio_output_get_info(audio) : nullptr;
	if (!info) {
		blog(LOG_ERROR, "[speech]: no audio: speech is not recognised");
		return nullptr;
	}
	auto *filter = new SpeechFilter(size_t(info->samples_per_sec) * kQueueSeconds, audio_output_get_channels(audio));
	filter->source = source;
	signal_handler_t *signals = obs_source_get_signal_handler(source);
	signal_handler_add(signals, "void speech_result(ptr source, string result, bool final)");
	proc_handler_add(obs_source_get_proc_handler(source),
			 "void get_state(out bool ready, out bool failed, out int received, out int heard)",
			 GetState, filter);
	filter->recognizer = std::make_unique<SpeechRecognizer>(
		filter->queue, info->samples_per_sec,
		SpeechModel::InFolder(obs_data_get_string(settings, "model_folder")),
		[source](const std::string &text, bool final) { SayResult(source, text, final); });
	signal_handler_connect(signals, "enable", OnEnable, filter);
	return filter;
}

void SpeechFilterDestroy(void *data)
{
	auto *filter = static_cast<SpeechFilter *>(data);
	signal_handler_disconnect(obs_source_get_signal_handler(filter->source), "enable", OnEnable, filter);
	// Waits for the recogniser's thread and frees the decoder.
	filter->recognizer.reset();
	delete filter;
}

// The thread that delivers the parent's sound: a mono copy into the queue, nothing more.
obs_audio_data *SpeechFilterAudio(void *data, obs_audio_data *audio)
{
	auto *filter = static_cast<SpeechFilter *>(data);
	const float *planes[MAX_AV_PLANES];
	for (size_t c = 0; c < MAX_AV_PLANES; ++c)
		planes[c] = reinterpret_cast<const float *>(audio->data[c]);
	filter->queue.Push(planes, audio->frames);
	return audio;
}

void SpeechFilterDefaults(obs_data_t *settings)
{
	obs_data_set_default_string(settings, "model_folder", KORVO_SPEECH_MODEL_DIR);
}

} // namespace

void RegisterSpeechRecognitionFilter()
{
	obs_source_info info = {};
	info.id = "speech_recognition_filter";
	info.type = OBS_SOURCE_TYPE_FILTER;
	info.output_flags = OBS_SOURCE_AUDIO;
	info.get_name = SpeechFilterName;
	info.create = SpeechFilterCreate;
	info.destroy = SpeechFilterDestroy;
	info.filter_audio = SpeechFilterAudio;
	info.get_defaults = SpeechFilterDefaults;
	obs_register_source(&info);
}
