#include "ViewTestSources.h"

#include <obs-module.h>
#include <graphics/vec4.h>
#include <util/platform.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{

constexpr uint32_t kPatternWidth = 320;
constexpr uint32_t kPatternHeight = 180;
constexpr uint32_t kSampleRate = 48000;
constexpr double kToneHz = 1000.0;

const uint32_t bars[8] = {0xFFFFFF, 0xFFFF00, 0x00FFFF, 0x00FF00,
			  0xFF00FF, 0xFF0000, 0x0000FF, 0x000000};

// Video: the bars drawn with the solid effect.
void RenderPattern(void *, gs_effect_t *)
{
	gs_effect_t *solid = obs_get_base_effect(OBS_EFFECT_SOLID);
	gs_eparam_t *colorParam = gs_effect_get_param_by_name(solid, "color");
	const uint32_t width = kPatternWidth / 8;
	for (int i = 0; i < 8; ++i) {
		const uint32_t rgb = bars[i];
		vec4 colour;
		vec4_from_rgba(&colour, 0xFF000000 | ((rgb & 0xFF) << 16) | (rgb & 0xFF00) |
						((rgb >> 16) & 0xFF));
		gs_effect_set_vec4(colorParam, &colour);
		gs_matrix_push();
		gs_matrix_translate3f(float(width * i), 0.0f, 0.0f);
		while (gs_effect_loop(solid, "Solid"))
			gs_draw_sprite(nullptr, 0, width, kPatternHeight);
		gs_matrix_pop();
	}
}

// Audio: a sine of one level, pushed in 10 ms blocks.
struct Tone {
	obs_source_t *source = nullptr;
	std::atomic<float> dbfs{-12.0f};
	std::atomic<int> channels{2};
	std::atomic<bool> running{true};
	std::atomic<bool> stop{false};
	std::thread worker;
};

void Produce(Tone *tone)
{
	uint64_t next = os_gettime_ns();
	while (!tone->stop.load()) {
		if (tone->running.load())
			PushTone(tone->source, tone->dbfs.load(), tone->channels.load(), 480);
		next += 10000000;
		os_sleepto_ns(next);
	}
}

void UpdateTone(void *data, obs_data_t *settings)
{
	auto *tone = static_cast<Tone *>(data);
	tone->dbfs = float(obs_data_get_double(settings, "dbfs"));
	tone->channels = int(obs_data_get_int(settings, "channels"));
	tone->running = obs_data_get_bool(settings, "running");
}

void ToneDefaults(obs_data_t *settings)
{
	obs_data_set_default_double(settings, "dbfs", -12.0);
	obs_data_set_default_int(settings, "channels", 2);
	obs_data_set_default_bool(settings, "running", true);
}

void *CreateTone(obs_data_t *settings, obs_source_t *source)
{
	auto *tone = new Tone;
	tone->source = source;
	UpdateTone(tone, settings);
	tone->worker = std::thread(Produce, tone);
	return tone;
}

void DestroyTone(void *data)
{
	auto *tone = static_cast<Tone *>(data);
	tone->stop = true;
	tone->worker.join();
	delete tone;
}

} // namespace

uint32_t BarColour(int index)
{
	return bars[index];
}

void PushTone(obs_source_t *source, float dbfs, int channels, int frames)
{
	static std::atomic<uint64_t> phase{0};
	const float amplitude = std::pow(10.0f, dbfs / 20.0f);
	std::vector<float> samples(static_cast<size_t>(frames));
	const uint64_t start = phase.fetch_add(uint64_t(frames));
	for (int i = 0; i < frames; ++i)
		samples[size_t(i)] =
			amplitude * float(std::sin(2.0 * M_PI * kToneHz * double(start + i) / kSampleRate));

	obs_source_audio audio = {};
	for (int c = 0; c < channels; ++c)
		audio.data[c] = reinterpret_cast<const uint8_t *>(samples.data());
	audio.frames = uint32_t(frames);
	audio.speakers = channels == 1 ? SPEAKERS_MONO : SPEAKERS_STEREO;
	audio.format = AUDIO_FORMAT_FLOAT_PLANAR;
	audio.samples_per_sec = kSampleRate;
	audio.timestamp = os_gettime_ns();
	obs_source_output_audio(source, &audio);
}

void RegisterViewTestSources()
{
	obs_source_info pattern = {};
	pattern.id = "views_test_pattern";
	pattern.type = OBS_SOURCE_TYPE_INPUT;
	pattern.output_flags = OBS_SOURCE_VIDEO | OBS_SOURCE_CUSTOM_DRAW;
	pattern.get_name = [](void *) { return "Test pattern"; };
	pattern.create = [](obs_data_t *, obs_source_t *) -> void * { return new int(0); };
	pattern.destroy = [](void *data) { delete static_cast<int *>(data); };
	pattern.get_width = [](void *) { return kPatternWidth; };
	pattern.get_height = [](void *) { return kPatternHeight; };
	pattern.video_render = RenderPattern;
	obs_register_source(&pattern);

	obs_source_info tone = {};
	tone.id = "views_test_tone";
	tone.type = OBS_SOURCE_TYPE_INPUT;
	tone.output_flags = OBS_SOURCE_AUDIO;
	tone.get_name = [](void *) { return "Test tone"; };
	tone.create = CreateTone;
	tone.destroy = DestroyTone;
	tone.update = UpdateTone;
	tone.get_defaults = ToneDefaults;
	obs_register_source(&tone);
}

OBSSourceAutoRelease CreateTestSource(const char *id, const char *name, obs_data_t *settings)
{
	return obs_source_create(id, name, settings, nullptr);
}

OBSSourceAutoRelease CreateQuietTone(const char *name)
{
	OBSDataAutoRelease settings = obs_data_create();
	obs_data_set_bool(settings, "running", false);
	return CreateTestSource("views_test_tone", name, settings);
}
