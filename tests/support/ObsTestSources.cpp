/*
 * Provides two libobs sources that need no file or device, a 64 by 64 block of one colour and a
 * 440 Hz tone, and a scene that puts both on output channel 0. RegisterTestSources has to run
 * after libobs has started and before a TestScene is made, which creates both by id. libobs draws
 * the block on its graphics thread, while the tone pushes audio from its own thread.
 */
#include "ObsTestSources.h"

#include <obs-module.h>
#include <graphics/graphics.h>
#include <util/platform.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{

struct SolidSource {
	uint32_t rgb = 0;
};

void *SolidCreate(obs_data_t *settings, obs_source_t *)
{
	auto *solid = new SolidSource;
	solid->rgb = uint32_t(obs_data_get_int(settings, "rgb"));
	return solid;
}

void SolidDestroy(void *data)
{
	delete static_cast<SolidSource *>(data);
}

uint32_t SolidSize(void *)
{
	return 64;
}

// libobs graphics thread.
void SolidRender(void *data, gs_effect_t *)
{
	auto *solid = static_cast<SolidSource *>(data);
	gs_effect_t *effect = obs_get_base_effect(OBS_EFFECT_SOLID);
	vec4 colour;
	// The setting is 0xRRGGBB, but vec4_from_rgba expects red in the lowest byte, so red and blue
	// trade places: 0x2080FF becomes 0xFFFF8020, opaque.
	vec4_from_rgba(&colour, 0xFF000000 | ((solid->rgb & 0xFF) << 16) | (solid->rgb & 0xFF00) |
					((solid->rgb >> 16) & 0xFF));
	gs_effect_set_vec4(gs_effect_get_param_by_name(effect, "color"), &colour);
	while (gs_effect_loop(effect, "Solid"))
		gs_draw_sprite(nullptr, 0, 64, 64);
}

class ToneSource
{
public:
	explicit ToneSource(obs_source_t *owner) : source(owner), thread([this] { Run(); }) {}
	~ToneSource()
	{
		// The loop sees the flag after its current chunk, about 21 ms at 48 kHz. The join keeps
		// the thread from using the source after it is destroyed.
		running = false;
		thread.join();
	}

private:
	// The tone's own thread: one chunk of 1024 samples every 1024 / rate seconds.
	void Run()
	{
		const uint32_t rate = audio_output_get_sample_rate(obs_get_audio());
		const uint32_t frames = 1024;
		std::vector<float> samples(frames);
		uint64_t sent = 0;
		uint64_t start = os_gettime_ns();
		while (running) {
			// The phase runs on from the samples already sent, so chunks join without a click. The
			// 0.3 amplitude peaks near -10.5 dB.
			for (uint32_t i = 0; i < frames; ++i)
				samples[i] = 0.3f * float(std::sin(2.0 * M_PI * 440.0 *
								  double(sent + i) / rate));
			obs_source_audio audio = {};
			audio.data[0] = reinterpret_cast<const uint8_t *>(samples.data());
			audio.frames = frames;
			audio.speakers = SPEAKERS_MONO;
			audio.format = AUDIO_FORMAT_FLOAT;
			audio.samples_per_sec = rate;
			// Computed from the total sent, so rounding does not add up: three chunks at 48 kHz
			// end at 64000000 ns, not 3 × 21333333.
			audio.timestamp = start + sent * 1000000000ULL / rate;
			obs_source_output_audio(source, &audio);
			sent += frames;
			os_sleepto_ns(start + sent * 1000000000ULL / rate);
		}
	}

	obs_source_t *source;
	std::atomic<bool> running{true};
	// Declared last so that source and running are initialised before the thread starts to use
	// them.
	std::thread thread;
};

void *ToneCreate(obs_data_t *, obs_source_t *source)
{
	return new ToneSource(source);
}

void ToneDestroy(void *data)
{
	delete static_cast<ToneSource *>(data);
}

const char *SolidName(void *)
{
	return "Solid";
}

const char *ToneName(void *)
{
	return "Tone";
}

} // namespace

void RegisterTestSources()
{
	obs_source_info solid = {};
	solid.id = "test_solid";
	solid.type = OBS_SOURCE_TYPE_INPUT;
	// With custom draw, libobs leaves the choice of effect to SolidRender.
	solid.output_flags = OBS_SOURCE_VIDEO | OBS_SOURCE_CUSTOM_DRAW;
	solid.get_name = SolidName;
	solid.create = SolidCreate;
	solid.destroy = SolidDestroy;
	solid.get_width = SolidSize;
	solid.get_height = SolidSize;
	solid.video_render = SolidRender;
	obs_register_source(&solid);

	obs_source_info tone = {};
	tone.id = "test_tone";
	tone.type = OBS_SOURCE_TYPE_INPUT;
	tone.output_flags = OBS_SOURCE_AUDIO;
	tone.get_name = ToneName;
	tone.create = ToneCreate;
	tone.destroy = ToneDestroy;
	obs_register_source(&tone);
}

TestScene::TestScene()
{
	scene = obs_scene_create("Test Scene");
	obs_data_t *settings = obs_data_create();
	obs_data_set_int(settings, "rgb", 0x2080FF);
	solid = obs_source_create("test_solid", "Solid", settings, nullptr);
	obs_data_release(settings);
	tone = obs_source_create("test_tone", "Tone", nullptr, nullptr);
	// The scene takes references of its own; those from creation stay with this object until its
	// destructor.
	obs_scene_add(scene, solid);
	obs_scene_add(scene, tone);
	obs_set_output_source(0, obs_scene_get_source(scene));
}

TestScene::~TestScene()
{
	// The channel lets go of the scene first, so it is no longer shown when the references are
	// released.
	obs_set_output_source(0, nullptr);
	obs_source_release(tone);
	obs_source_release(solid);
	obs_scene_release(scene);
}
