/*
 * Registers an audio filter that runs libspeexdsp's preprocessor over the sound in fixed blocks.
 * Process queues incoming floats per channel, takes out whole blocks, converts them to 16-bit
 * samples for the library and back, and queues the results for output. Whatever the size of the
 * incoming packet, it then takes the same number of frames from the output queue. The level
 * setting crosses over in an atomic and reaches the library at the start of a Process call, so the
 * settings callback does not touch the library's states.
 */
#include "SourceKinds.h"

#include <obs-module.h>
#include <util/circlebuf.h>

#include <speex/speex_preprocess.h>

#include <algorithm>
#include <atomic>
#include <vector>

namespace
{

// "noise_suppress_filter": libspeexdsp's noise suppression, "suppress_level" decibels at
// most, on blocks of 10 ms per channel. The sound comes out one block late; the number of
// samples out always equals the number in.
struct NoiseSuppressFilter {
	NoiseSuppressFilter();
	~NoiseSuppressFilter();
	obs_audio_data *Process(obs_audio_data *audio);
	void ApplyLevel();

	std::atomic<int> level{-30};
	int appliedLevel = 1; // no real level: the first block applies the setting

	// The audio path's own.
	size_t channels = 0;
	size_t block = 0;
	SpeexPreprocessState *states[MAX_AV_PLANES] = {};
	circlebuf input[MAX_AV_PLANES] = {};
	circlebuf output[MAX_AV_PLANES] = {};
	std::vector<spx_int16_t> samples;
	std::vector<float> blockOut;
	std::vector<float> out[MAX_AV_PLANES];
	obs_audio_data result = {};
};

NoiseSuppressFilter::NoiseSuppressFilter()
{
	audio_t *audio = obs_get_audio();
	channels = std::min<size_t>(audio_output_get_channels(audio), MAX_AV_PLANES);
	const uint32_t rate = audio_output_get_sample_rate(audio);
	// 10 ms of samples: 480 at 48000 Hz, 441 at 44100 Hz.
	block = rate / 100;
	samples.resize(block);
	blockOut.resize(block);
	for (size_t c = 0; c < channels; ++c) {
		// The preprocessor adapts to the signal it hears, so each channel needs a state of its
		// own.
		states[c] = speex_preprocess_state_init(int(block), int(rate));
		circlebuf_init(&input[c]);
		circlebuf_init(&output[c]);
		// One block of silence up front keeps the output queue from running dry: between calls, a
		// channel's input and output queues together hold exactly one block. With a block of 480,
		// a first packet of 1024 frames lets two blocks through and leaves 64 in the input; the
		// output gets 960 on top of its 480 and gives 1024, leaving 416, and 64 + 416 is 480.
		circlebuf_push_back_zero(&output[c], block * sizeof(float));
	}
}

NoiseSuppressFilter::~NoiseSuppressFilter()
{
	for (size_t c = 0; c < channels; ++c) {
		speex_preprocess_state_destroy(states[c]);
		circlebuf_free(&input[c]);
		circlebuf_free(&output[c]);
	}
}

void NoiseSuppressFilter::ApplyLevel()
{
	int wanted = level;
	if (wanted == appliedLevel)
		return;
	for (size_t c = 0; c < channels; ++c)
		speex_preprocess_ctl(states[c], SPEEX_PREPROCESS_SET_NOISE_SUPPRESS, &wanted);
	appliedLevel = wanted;
}

// The thread that delivers the parent's audio. Buffers grow only when a longer block than
// any before arrives.
obs_audio_data *NoiseSuppressFilter::Process(obs_audio_data *audio)
{
	ApplyLevel();
	const size_t frames = audio->frames;
	for (size_t c = 0; c < channels; ++c) {
		if (!audio->data[c])
			return audio;
		circlebuf_push_back(&input[c], audio->data[c], frames * sizeof(float));
		while (input[c].size >= block * sizeof(float)) {
			circlebuf_pop_front(&input[c], blockOut.data(), block * sizeof(float));
			// Clamping comes before the cast because converting a float outside the 16-bit range
			// is undefined; 1.5 would become 49150.5 and is held at 32767.
			for (size_t i = 0; i < block; ++i)
				samples[i] = spx_int16_t(
				    std::clamp(blockOut[i] * 32767.0f, -32768.0f, 32767.0f));
			speex_preprocess_run(states[c], samples.data());
			for (size_t i = 0; i < block; ++i)
				blockOut[i] = float(samples[i]) / 32768.0f;
			circlebuf_push_back(&output[c], blockOut.data(), block * sizeof(float));
		}
		if (out[c].size() < frames)
			out[c].resize(frames);
		circlebuf_pop_front(&output[c], out[c].data(), frames * sizeof(float));
		// The returned planes belong to the filter and hold until the next Process call overwrites
		// them.
		result.data[c] = reinterpret_cast<uint8_t *>(out[c].data());
	}
	result.frames = uint32_t(frames);
	result.timestamp = audio->timestamp;
	return &result;
}

const char *NoiseSuppressName(void *)
{
	return obs_module_text("NoiseSuppressFilter");
}

void NoiseSuppressUpdate(void *data, obs_data_t *settings)
{
	static_cast<NoiseSuppressFilter *>(data)->level =
	    int(obs_data_get_int(settings, "suppress_level"));
}

void *NoiseSuppressCreate(obs_data_t *settings, obs_source_t *)
{
	auto *filter = new NoiseSuppressFilter;
	NoiseSuppressUpdate(filter, settings);
	return filter;
}

void NoiseSuppressDestroy(void *data)
{
	delete static_cast<NoiseSuppressFilter *>(data);
}

obs_audio_data *NoiseSuppressAudio(void *data, obs_audio_data *audio)
{
	return static_cast<NoiseSuppressFilter *>(data)->Process(audio);
}

obs_properties_t *NoiseSuppressProperties(void *)
{
	obs_properties_t *props = obs_properties_create();
	obs_property_t *level = obs_properties_add_int_slider(
	    props, "suppress_level", obs_module_text("NoiseSuppress.Level"), -60, 0, 1);
	obs_property_int_set_suffix(level, " dB");
	return props;
}

void NoiseSuppressDefaults(obs_data_t *settings)
{
	obs_data_set_default_int(settings, "suppress_level", -30);
}

} // namespace

void RegisterNoiseSuppressFilter()
{
	obs_source_info info = {};
	info.id = "noise_suppress_filter";
	info.type = OBS_SOURCE_TYPE_FILTER;
	info.output_flags = OBS_SOURCE_AUDIO;
	info.get_name = NoiseSuppressName;
	info.create = NoiseSuppressCreate;
	info.destroy = NoiseSuppressDestroy;
	info.update = NoiseSuppressUpdate;
	info.filter_audio = NoiseSuppressAudio;
	info.get_properties = NoiseSuppressProperties;
	info.get_defaults = NoiseSuppressDefaults;
	obs_register_source(&info);
}
