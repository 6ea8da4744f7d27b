// The audio filters under libobs: "gain_filter" on the Test Audio tone and
// "noise_suppress_filter" on noise, measured after the filters; and the names and
// properties the device dialog finds them by.
#include "ObsTestRuntime.h"
#include "PrivateServers.h"
#include "SourceTestSupport.h"

#include <obs.h>
#include <util/platform.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

namespace
{

// One runtime for the suite, made in SetUpTestSuite once the environment is ready.
std::unique_ptr<ObsTestRuntime> runtime;

// Peak and mean square of a source's sound after its filters, since the last Reset.
class Level
{
public:
	explicit Level(obs_source_t *source) : source(source)
	{
		obs_source_add_audio_capture_callback(source, OnAudio, this);
	}
	~Level() { obs_source_remove_audio_capture_callback(source, OnAudio, this); }
	void Reset()
	{
		// Peak, sum and count change together under the lock, so a block arriving on the audio
		// thread cannot mix old and new totals.
		std::lock_guard<std::mutex> lock(mutex);
		peak = 0;
		sum = 0;
		count = 0;
	}
	float Peak()
	{
		std::lock_guard<std::mutex> lock(mutex);
		return peak;
	}
	double RmsDb()
	{
		std::lock_guard<std::mutex> lock(mutex);
		// Ten times the logarithm of the mean square equals twenty times that of the RMS: a mean
		// square of 0.01 gives -20 dB. The tiny addend keeps the logarithm finite for pure zeros,
		// which then read -200 dB, the same as no samples.
		return count ? 10.0 * std::log10(sum / double(count) + 1e-20) : -200.0;
	}
	// Resets, then measures for the time.
	void Measure(std::chrono::milliseconds time)
	{
		Reset();
		std::this_thread::sleep_for(time);
	}

private:
	static void OnAudio(void *param, obs_source_t *, const audio_data *audio, bool)
	{
		auto *level = static_cast<Level *>(param);
		// libobs hands over planar float samples; the first channel stands for the sound.
		const auto *samples = reinterpret_cast<const float *>(audio->data[0]);
		std::lock_guard<std::mutex> lock(level->mutex);
		// A block without data for that channel is skipped and leaves the totals alone.
		for (uint32_t i = 0; samples && i < audio->frames; ++i) {
			level->peak = std::max(level->peak, std::fabs(samples[i]));
			// Summed in double, as a float total would lose small squares once many samples have
			// been added.
			level->sum += double(samples[i]) * samples[i];
			++level->count;
		}
	}
	obs_source_t *source;
	std::mutex mutex;
	float peak = 0;
	double sum = 0;
	size_t count = 0;
};

// A source of white noise at -20 dBFS, 10 ms at a time on a thread of its own.
struct NoiseSource {
	// Borrowed from libobs, which creates and destroys this object along with the source.
	obs_source_t *source = nullptr;
	std::atomic<bool> stopping{false};
	std::thread thread;
};

void *NoiseCreate(obs_data_t *, obs_source_t *source)
{
	auto *noise = new NoiseSource;
	noise->source = source;
	// Started after the source pointer is set, since the thread uses it straight away. The object
	// stays valid for the thread because NoiseDestroy joins before deleting.
	noise->thread = std::thread([noise] {
		// The fixed seed gives the same noise on each run.
		std::mt19937 random(7);
		// Uniform noise between -a and a has an RMS of a divided by the square root of 3: 0.173 /
		// 1.732 is about 0.1, or -20 dB.
		std::uniform_real_distribution<float> uniform(-0.173f, 0.173f); // RMS 0.1
		float samples[480];
		uint64_t next = os_gettime_ns();
		while (!noise->stopping) {
			for (float &sample : samples)
				sample = uniform(random);
			obs_source_audio audio = {};
			audio.data[0] = reinterpret_cast<const uint8_t *>(samples);
			audio.frames = 480;
			audio.speakers = SPEAKERS_MONO;
			audio.format = AUDIO_FORMAT_FLOAT;
			audio.samples_per_sec = 48000;
			audio.timestamp = next;
			// libobs copies the samples during the call, so the buffer can be filled again for the
			// next block.
			obs_source_output_audio(noise->source, &audio);
			// 480 frames at 48000 per second last 10 ms, or 10000000 ns. Stepping the deadline
			// instead of reading the clock again keeps the timestamps contiguous and lets no drift
			// build up.
			next += 10000000;
			os_sleepto_ns(next);
		}
	});
	return noise;
}

void NoiseDestroy(void *data)
{
	auto *noise = static_cast<NoiseSource *>(data);
	// The flag must come before the join, or the loop would never end. The join may wait out the
	// sleep of the current block.
	noise->stopping = true;
	noise->thread.join();
	delete noise;
}

void RegisterNoise()
{
	// Zeroed so that the callbacks not set here stay null, which libobs takes as not provided.
	obs_source_info info = {};
	info.id = "test_noise";
	info.type = OBS_SOURCE_TYPE_INPUT;
	info.output_flags = OBS_SOURCE_AUDIO;
	info.get_name = [](void *) { return "Test noise"; };
	info.create = NoiseCreate;
	info.destroy = NoiseDestroy;
	obs_register_source(&info);
}

// A filter as the engine adds it: named after its type's display name.
obs_source_t *AddNamedFilter(obs_source_t *source, const char *kind, obs_data_t *settings)
{
	obs_source_t *filter =
	    obs_source_create(kind, obs_source_get_display_name(kind), settings, nullptr);
	obs_source_filter_add(source, filter);
	// Adding the filter gave the source its own reference, so the one from creation is dropped.
	// The returned pointer is borrowed and holds while the filter stays attached.
	obs_source_release(filter);
	return filter;
}

class AudioFiltersTest : public ::testing::Test
{
protected:
	static void SetUpTestSuite()
	{
		// Both variables are set before the runtime starts, so the microphone source finds no
		// server and has a tone to play.
		setenv("KORVO_TEST_AUDIO_TONE_HZ", "440", 1);
		UseMissingPulseServer();
		runtime = std::make_unique<ObsTestRuntime>();
		// A source type can be registered only with libobs running; a failed start is reported by
		// SetUp.
		if (runtime->Started())
			RegisterNoise();
	}
	static void TearDownTestSuite() { runtime.reset(); }
	void SetUp() override { ASSERT_TRUE(runtime->Started()) << runtime->Error(); }
};

TEST_F(AudioFiltersTest, SixDecibelsOfGainDoubleTheTone)
{
	obs_data_t *settings = obs_data_create();
	obs_data_set_string(settings, "device_id", "test_audio");
	obs_source_t *microphone =
	    obs_source_create("pulse_input_capture", "Microphone", settings, nullptr);
	obs_data_release(settings);
	Level level(microphone);
	level.Measure(std::chrono::milliseconds(300));
	const float plain = level.Peak();
	// Also guards the ratio below against dividing by silence.
	ASSERT_GT(plain, 0.4f) << "no tone";

	obs_data_t *gain = obs_data_create();
	obs_data_set_int(gain, "db", 6); // the device dialog writes whole decibels
	obs_source_t *filter = AddNamedFilter(microphone, "gain_filter", gain);
	obs_data_release(gain);
	level.Measure(std::chrono::milliseconds(300));
	// 6 dB is a factor of 10^(6/20) = 1.995 in amplitude.
	EXPECT_NEAR(level.Peak() / plain, 1.995, 0.02);

	// The lookup returns a new reference, which is released below apart from the filter's own.
	obs_source_t *found = obs_source_get_filter_by_name(microphone, "Gain");
	EXPECT_EQ(found, filter) << "the device dialog finds the filter by its type's display name";
	obs_source_release(found);
	obs_source_filter_remove(microphone, filter);
	obs_source_release(microphone);
}

TEST_F(AudioFiltersTest, NoiseSuppressionLowersANoiseOnlySignal)
{
	obs_source_t *noise = obs_source_create("test_noise", "Noise", nullptr, nullptr);
	Level level(noise);
	level.Measure(std::chrono::milliseconds(500));
	const double plain = level.RmsDb();
	EXPECT_NEAR(plain, -20.0, 1.0);

	obs_data_t *settings = obs_data_create();
	obs_data_set_int(settings, "suppress_level", -30);
	obs_source_t *filter = AddNamedFilter(noise, "noise_suppress_filter", settings);
	obs_data_release(settings);
	// This sound is not part of the result: Measure starts with a Reset, which drops what came in
	// while the filter settled.
	std::this_thread::sleep_for(
	    std::chrono::milliseconds(1500)); // the suppressor learns the noise
	level.Measure(std::chrono::milliseconds(1000));
	// From about -20 dB the noise must fall below about -32 dB, roughly a sixteenth of its power.
	EXPECT_LT(level.RmsDb(), plain - 12.0)
	    << "noise went from " << plain << " to " << level.RmsDb() << " dB";

	obs_source_t *found = obs_source_get_filter_by_name(noise, "Noise Suppression");
	EXPECT_EQ(found, filter);
	obs_source_release(found);
	obs_source_filter_remove(noise, filter);
	obs_source_release(noise);
}

TEST_F(AudioFiltersTest, PropertiesGiveTheDeviceDialogItsRanges)
{
	obs_properties_t *props = obs_get_source_properties("gain_filter");
	obs_property_t *db = obs_properties_get(props, "db");
	// The float getters give 0 for a property of another type, so the type is settled before the
	// range is read.
	ASSERT_EQ(obs_property_get_type(db), OBS_PROPERTY_FLOAT);
	EXPECT_EQ(int(obs_property_float_min(db)), -30);
	EXPECT_EQ(int(obs_property_float_max(db)), 30);
	// The cast cuts off the fraction, so a step below 1 reads as 0.
	EXPECT_EQ(int(obs_property_float_step(db)), 0) << "the dialog's page step comes out 0";
	obs_properties_destroy(props);

	props = obs_get_source_properties("noise_suppress_filter");
	obs_property_t *level = obs_properties_get(props, "suppress_level");
	ASSERT_EQ(obs_property_get_type(level), OBS_PROPERTY_INT);
	EXPECT_EQ(obs_property_int_min(level), -60);
	EXPECT_EQ(obs_property_int_max(level), 0);
	obs_properties_destroy(props);
}

} // namespace
