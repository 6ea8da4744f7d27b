/*
 * Supplies the views' tests with a libobs audio source that makes a sine, and with helpers that
 * create sources, draw one and recognise colour bars in a screenshot. libobs reaches the tone
 * through the callbacks handed over at registration, so registration must come before any tone is
 * created. Each tone owns a thread that pushes blocks until the source is destroyed, and settings
 * reach that thread through atomics, without a lock.
 */
#include "ViewTestSources.h"

#include <QColor>
#include <QImage>
#include <QRect>

#include <obs-module.h>
#include <util/platform.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <set>
#include <thread>
#include <vector>

namespace
{

constexpr uint32_t kSampleRate = 48000;
constexpr double kToneHz = 1000.0;

// Audio: a sine of one level, pushed in 10 ms blocks.
struct Tone {
	// Borrowed: a counted reference held here would keep the source alive, and DestroyTone would
	// never be called.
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
		// The deadline moves on by a fixed 10 ms, the length of 480 frames at 48 kHz, so the time
		// a push takes does not add up as drift.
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
	// Settings go in before the thread starts, so its first block already has the requested level.
	UpdateTone(tone, settings);
	tone->worker = std::thread(Produce, tone);
	return tone;
}

void DestroyTone(void *data)
{
	auto *tone = static_cast<Tone *>(data);
	// The thread uses both the Tone and the source, so it must have ended before either goes.
	tone->stop = true;
	tone->worker.join();
	delete tone;
}

} // namespace

void PushTone(obs_source_t *source, float dbfs, int channels, int frames)
{
	// One frame counter for all sources and threads; each call reserves its own range. A period is
	// 48 frames, so 480-frame blocks hold ten whole periods and join smoothly even when another
	// source's block came between.
	static std::atomic<uint64_t> phase{0};
	// The level is that of the sine's crest: -20 dBFS gives 0.1.
	const float amplitude = std::pow(10.0f, dbfs / 20.0f);
	std::vector<float> samples(static_cast<size_t>(frames));
	const uint64_t start = phase.fetch_add(uint64_t(frames));
	for (int i = 0; i < frames; ++i)
		samples[size_t(i)] =
		    amplitude *
		    float(std::sin(2.0 * M_PI * kToneHz * double(start + i) / kSampleRate));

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

OBSSourceAutoRelease CreateQuietTone(const char *name)
{
	OBSDataAutoRelease settings = obs_data_create();
	// The worker still wakes every 10 ms but pushes nothing.
	obs_data_set_bool(settings, "running", false);
	return obs_source_create("views_test_tone", name, settings, nullptr);
}

OBSSourceAutoRelease CreateSourceWith(const char *id, const char *name, const char *key,
				      const char *value)
{
	OBSDataAutoRelease settings = obs_data_create();
	obs_data_set_string(settings, key, value);
	return obs_source_create(id, name, settings, nullptr);
}

OBSSourceAutoRelease CreateTestCamera()
{
	return CreateSourceWith("dshow_input", "Camera", "video_device_id", "test_camera");
}

void DrawFitted(void *data, uint32_t cx, uint32_t cy)
{
	auto *source = static_cast<obs_source_t *>(data);
	const float width = float(obs_source_get_width(source));
	const float height = float(obs_source_get_height(source));
	// A source without a size would make the scale below divide by zero.
	if (width <= 0.0f || height <= 0.0f)
		return;
	// The tighter side decides: a 200x100 source in a 100x100 display gets scale 0.5, a 100x50
	// viewport and y = 25.
	const float scale = std::min(float(cx) / width, float(cy) / height);
	const int x = int((float(cx) - width * scale) / 2);
	const int y = int((float(cy) - height * scale) / 2);
	gs_projection_push();
	gs_viewport_push();
	gs_set_viewport(x, y, int(width * scale), int(height * scale));
	gs_ortho(0.0f, width, 0.0f, height, -100.0f, 100.0f);
	obs_source_video_render(source);
	gs_viewport_pop();
	gs_projection_pop();
}

bool ShowsColourBars(const QImage &shot, const QRect &area)
{
	std::set<int> hues;
	for (int x = area.left(); x < area.right(); x += 4) {
		const QColor colour = QColor(shot.pixel(x, area.center().y()));
		// Grey, white and dark pixels are skipped; the rest fall into twelve 30-degree bins, so
		// red (0) and yellow (60) count as two hues.
		if (colour.saturation() > 200 && colour.value() > 150)
			hues.insert(colour.hue() / 30);
	}
	return hues.size() >= 4;
}
