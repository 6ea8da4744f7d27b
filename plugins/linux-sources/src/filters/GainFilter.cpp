/*
 * Registers an audio filter that multiplies the samples by a gain set in decibels. The update
 * callback converts the setting once and stores the factor in an atomic, the one value that
 * changes after creation, so the audio callback can read it without a lock.
 */
#include "SourceKinds.h"

#include <media-io/audio-math.h>
#include <obs-module.h>

#include <atomic>

namespace
{

// "gain_filter": every channel scaled by "db" decibels.
struct GainFilter {
	std::atomic<float> multiplier{1.0f};
	size_t channels = 0;
};

const char *GainName(void *)
{
	return obs_module_text("GainFilter");
}

// Any thread; the audio path reads the multiplier on its next block.
void GainUpdate(void *data, obs_data_t *settings)
{
	// 20 dB gives a factor of 10, 0 dB gives 1 and -20 dB gives 0.1.
	static_cast<GainFilter *>(data)->multiplier =
	    db_to_mul(float(obs_data_get_double(settings, "db")));
}

void *GainCreate(obs_data_t *settings, obs_source_t *)
{
	auto *filter = new GainFilter;
	filter->channels = audio_output_get_channels(obs_get_audio());
	GainUpdate(filter, settings);
	return filter;
}

void GainDestroy(void *data)
{
	delete static_cast<GainFilter *>(data);
}

// The thread that delivers the parent's audio (its own, or libobs's audio thread).
obs_audio_data *GainFilterAudio(void *data, obs_audio_data *audio)
{
	auto *filter = static_cast<GainFilter *>(data);
	// One read per block, so a change of the setting cannot give the channels of a block different
	// gains.
	const float multiplier = filter->multiplier;
	for (size_t channel = 0; channel < filter->channels && channel < MAX_AV_PLANES; ++channel) {
		// The samples are 32-bit floats, one plane per channel, and are scaled in place.
		auto *samples = reinterpret_cast<float *>(audio->data[channel]);
		if (!samples)
			continue;
		for (uint32_t i = 0; i < audio->frames; ++i)
			samples[i] *= multiplier;
	}
	return audio;
}

obs_properties_t *GainProperties(void *)
{
	obs_properties_t *props = obs_properties_create();
	obs_property_t *db = obs_properties_add_float_slider(
	    props, "db", obs_module_text("Gain.Db"), -30.0, 30.0, 0.1);
	obs_property_float_set_suffix(db, " dB");
	return props;
}

void GainDefaults(obs_data_t *settings)
{
	obs_data_set_default_double(settings, "db", 0.0);
}

} // namespace

void RegisterGainFilter()
{
	obs_source_info info = {};
	info.id = "gain_filter";
	info.type = OBS_SOURCE_TYPE_FILTER;
	info.output_flags = OBS_SOURCE_AUDIO;
	info.get_name = GainName;
	info.create = GainCreate;
	info.destroy = GainDestroy;
	info.update = GainUpdate;
	info.filter_audio = GainFilterAudio;
	info.get_properties = GainProperties;
	info.get_defaults = GainDefaults;
	obs_register_source(&info);
}
