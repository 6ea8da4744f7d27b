// Speech recognition's cost, two goals:
//
// - The recogniser's CPU per second of speech against pocketsphinx's own batch decoder
//   (`pocketsphinx_batch`, Debian's package pocketsphinx) decoding the same recordings
//   with the same US English model. The recordings of pocketsphinx-testdata (about half a
//   minute of speech) go to our "speech_recognition_filter" as the microphone hands sound
//   to libobs, 48 kHz stereo float, and to the batch decoder as the 16 kHz mono file they
//   are. Our side counts the recogniser's thread from the moment its model is loaded to
//   its last word: resampling, voice detection, decoding, partial and final hypotheses.
//   The batch decoder's side is its whole run less a run over a tenth of a second of
//   silence (its start: the same model loaded). Process start and model loading are out of
//   both sides.
// - The audio thread's time per block (10 ms of sound handed to libobs with
//   obs_source_output_audio, which runs the source's filters) with the speech filter
//   against a filter that passes the sound on untouched, in a module of its own as the
//   speech filter is: the recogniser never runs on the audio thread, which only mixes
//   each block into the recogniser's queue. Two lines take
//   the same sound in real time, a block every 10 ms, one with each filter, timed one after
//   the other as the feeding thread's own CPU time; the lines trade filters every second so
//   neither line's own lot sides with a filter. A recogniser decodes the sound on both
//   sides alike. The block is read before it is timed, as the thread that made it would
//   have it at hand. The line timed first in a block pays for what the second finds in
//   the caches, so the two go first in turn, and a round's figure is the middle of the
//   ratios of pairs of blocks, each pair holding both orders.
//
// Both goals take the middle of their rounds; the recogniser's rounds take turns going first.
//
// bench_speech --recogniser or --audio-thread runs one part alone.
#include "ChildTiming.h"
#include "EngineTestSupport.h"
#include "ObsTestRuntime.h"

#include <obs-module.h>
#include <obs.h>
#include <media-io/audio-resampler.h>
#include <util/platform.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

const char kTestData[] = "/usr/share/pocketsphinx/test/data";
const char kModel[] = "/usr/share/pocketsphinx/model/en-us";
const uint32_t kRate = 48000;
const uint32_t kBlock = 480;
// The recogniser's figure swings by a third from round to round on a busy machine.
const int kRounds = 9;
// The audio thread's rounds are short (ten seconds) and swing more.
const int kBlockRounds = 5;

std::vector<int16_t> ReadSamples(const std::string &path, size_t skipBytes)
{
	std::ifstream file(path, std::ios::binary);
	std::vector<char> bytes((std::istreambuf_iterator<char>(file)), {});
	if (bytes.size() <= skipBytes)
		return {};
	std::vector<int16_t> samples((bytes.size() - skipBytes) / 2);
	memcpy(samples.data(), bytes.data() + skipBytes, samples.size() * 2);
	return samples;
}

// The recordings one after the other, a second of silence after each: 16 kHz mono.
std::vector<int16_t> Recordings()
{
	const char *raw[] = {"goforward.raw", "numbers.raw", "something.raw"};
	const char *wav[] = {"librivox/sense_and_sensibility_01_austen_64kb-0870.wav",
			     "librivox/sense_and_sensibility_01_austen_64kb-0880.wav",
			     "librivox/sense_and_sensibility_01_austen_64kb-0890.wav",
			     "librivox/sense_and_sensibility_01_austen_64kb-0920.wav",
			     "librivox/sense_and_sensibility_01_austen_64kb-0930.wav"};
	std::vector<int16_t> all;
	auto add = [&all](std::vector<int16_t> samples) {
		all.insert(all.end(), samples.begin(), samples.end());
		all.insert(all.end(), 16000, 0);
	};
	for (const char *name : raw)
		add(ReadSamples(std::string(kTestData) + "/" + name, 0));
	for (const char *name : wav)
		add(ReadSamples(std::string(kTestData) + "/" + name, 44));
	return all;
}

// 16 kHz mono 16-bit to libobs's 48 kHz stereo planar float, with libobs's resampler.
std::vector<std::vector<float>> AsMicrophone(const std::vector<int16_t> &samples)
{
	resample_info from = {16000, AUDIO_FORMAT_16BIT, SPEAKERS_MONO};
	resample_info to = {kRate, AUDIO_FORMAT_FLOAT_PLANAR, SPEAKERS_STEREO};
	audio_resampler_t *resampler = audio_resampler_create(&to, &from);
	std::vector<std::vector<float>> planes(2);
	const size_t step = 1600;
	for (size_t at = 0; at < samples.size(); at += step) {
		const uint8_t *input[MAX_AV_PLANES] = {reinterpret_cast<const uint8_t *>(samples.data() + at)};
		uint8_t *output[MAX_AV_PLANES] = {};
		uint32_t frames = 0;
		uint64_t offset = 0;
		audio_resampler_resample(resampler, output, &frames, &offset, input,
					 uint32_t(std::min(step, samples.size() - at)));
		for (int c = 0; c < 2; ++c) {
			const float *plane = reinterpret_cast<const float *>(output[c]);
			planes[c].insert(planes[c].end(), plane, plane + frames);
		}
	}
	audio_resampler_destroy(resampler);
	return planes;
}

// Nanoseconds the thread of this process with that name has run; -1 without one.
long long ThreadRunNs(const char *name)
{
	long long ns = -1;
	DIR *tasks = opendir("/proc/self/task");
	while (dirent *entry = tasks ? readdir(tasks) : nullptr) {
		const std::string folder = std::string("/proc/self/task/") + entry->d_name;
		std::ifstream comm(folder + "/comm");
		std::string line;
		if (!std::getline(comm, line) || line != name)
			continue;
		std::ifstream schedstat(folder + "/schedstat");
		schedstat >> ns;
	}
	if (tasks)
		closedir(tasks);
	return ns;
}

double ThreadCpuNs()
{
	timespec now = {};
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
	return double(now.tv_sec) * 1e9 + double(now.tv_nsec);
}

// Reads the frames at `at` of the planes, as the thread that made them would have them.
void Touch(const std::vector<std::vector<float>> &planes, size_t at, uint32_t frames)
{
	float sum = 0;
	for (const std::vector<float> &plane : planes)
		for (size_t i = at; i < at + frames; ++i)
			sum += plane[i];
	volatile float kept = sum;
	(void)kept;
}

// A microphone-like source of libobs ("audio_line") with a filter on it, on an output
// channel while it lives, so libobs's audio thread takes its sound as it takes the
// microphone's.
class FilteredLine
{
public:
	// With listen, the speech filter's final hypotheses are kept (Finals).
	FilteredLine(const char *filterId, uint32_t channel, bool listen = true) : channel(channel)
	{
		line = obs_source_create_private("audio_line", "bench line", nullptr);
		filter = obs_source_create_private(filterId, "bench filter", nullptr);
		speech = std::strcmp(filterId, "speech_recognition_filter") == 0;
		listening = speech && listen;
		obs_source_filter_add(line, filter);
		obs_set_output_source(channel, line);
		if (listening)
			signal_handler_connect(obs_source_get_signal_handler(filter), "speech_result", OnResult, this);
		next = os_gettime_ns();
	}
	~FilteredLine()
	{
		if (listening)
			signal_handler_disconnect(obs_source_get_signal_handler(filter), "speech_result", OnResult,
						  this);
		obs_set_output_source(channel, nullptr);
		obs_source_filter_remove(line, filter);
		obs_source_release(filter);
		obs_source_release(line);
		obs_wait_for_destroy_queue();
	}

	// The two lines trade filters.
	void TradeFilters(FilteredLine &other)
	{
		obs_source_filter_remove(line, filter);
		obs_source_filter_remove(other.line, other.filter);
		std::swap(filter, other.filter);
		std::swap(speech, other.speech);
		obs_source_filter_add(line, filter);
		obs_source_filter_add(other.line, other.filter);
	}
	bool Speech() const { return speech; }

	// Hands the frames at `at` of the planes to libobs as one block.
	void Output(const std::vector<std::vector<float>> &planes, size_t at, uint32_t frames)
	{
		obs_source_audio audio = {};
		audio.data[0] = reinterpret_cast<const uint8_t *>(planes[0].data() + at);
		audio.data[1] = reinterpret_cast<const uint8_t *>(planes[1].data() + at);
		audio.frames = frames;
		audio.speakers = SPEAKERS_STEREO;
		audio.format = AUDIO_FORMAT_FLOAT_PLANAR;
		audio.samples_per_sec = kRate;
		audio.timestamp = next;
		next += uint64_t(frames) * 1000000000ull / kRate;
		obs_source_output_audio(line, &audio);
	}

	long long State(const char *what) const
	{
		calldata_t data;
		calldata_init(&data);
		proc_handler_call(obs_source_get_proc_handler(filter), "get_state", &data);
		long long value = std::strcmp(what, "ready") == 0 ? calldata_bool(&data, what) : calldata_int(&data, what);
		calldata_free(&data);
		return value;
	}

	std::vector<std::string> Finals() const
	{
		std::lock_guard<std::mutex> lock(mutex);
		return finals;
	}

private:
	static void OnResult(void *param, calldata_t *data)
	{
		auto *self = static_cast<FilteredLine *>(param);
		if (!calldata_bool(data, "final"))
			return;
		std::lock_guard<std::mutex> lock(self->mutex);
		self->finals.push_back(calldata_string(data, "result"));
	}

	uint32_t channel;
	bool speech = false;
	bool listening = false;
	obs_source_t *line = nullptr;
	obs_source_t *filter = nullptr;
	uint64_t next = 0;
	mutable std::mutex mutex;
	std::vector<std::string> finals;
};

bool WaitUntil(const std::function<bool()> &condition, int timeoutMs)
{
	const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
	while (!condition()) {
		if (std::chrono::steady_clock::now() > end)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	return true;
}

size_t WordCount(const std::vector<std::string> &lines)
{
	size_t words = 0;
	for (const std::string &line : lines) {
		bool inWord = false;
		for (char c : line) {
			if (c != ' ' && !inWord)
				++words;
			inWord = c != ' ';
		}
	}
	return words;
}

// The recogniser's CPU seconds over the planes, its model's loading left out; -1 when it
// could not hear them.
double OurRecognition(const std::vector<std::vector<float>> &planes, size_t *words)
{
	FilteredLine line("speech_recognition_filter", 2);
	if (!WaitUntil([&] { return line.State("ready") != 0; }, 60000))
		return -1;
	const long long start = ThreadRunNs("speech-decoder");
	// The queue holds ten seconds: the feed keeps at most five ahead of the decoder.
	const size_t ahead = kRate * 5;
	size_t at = 0;
	while (at < planes[0].size()) {
		if (size_t(line.State("received") - line.State("heard")) > ahead) {
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
			continue;
		}
		const uint32_t frames = uint32_t(std::min<size_t>(kBlock, planes[0].size() - at));
		line.Output(planes, at, frames);
		at += frames;
	}
	if (!WaitUntil([&] { return line.State("heard") == line.State("received"); }, 120000))
		return -1;
	const long long end = ThreadRunNs("speech-decoder");
	*words = WordCount(line.Finals());
	return start < 0 || end < start ? -1 : double(end - start) / 1e9;
}

// pocketsphinx_batch's CPU seconds over the file, its start left out; -1 when it failed.
double BatchRecognition(const std::string &folder)
{
	auto run = [&](const char *list) {
		return ChildCpuSeconds({"pocketsphinx_batch", "-hmm", std::string(kModel) + "/en-us", "-lm",
					std::string(kModel) + "/en-us.lm.bin", "-dict",
					std::string(kModel) + "/cmudict-en-us.dict", "-adcin", "yes", "-cepdir", folder,
					"-cepext", ".raw", "-ctl", folder + "/" + list, "-hyp", folder + "/hyp.txt",
					"-logfn", "/dev/null"});
	};
	const double start = run("silence.ctl");
	const double whole = run("speech.ctl");
	return start < 0 || whole < 0 ? -1 : whole - start;
}

void WriteFile(const std::string &path, const void *data, size_t size)
{
	std::ofstream file(path, std::ios::binary);
	file.write(static_cast<const char *>(data), std::streamsize(size));
}

// The feeding thread's CPU per block on two lines fed the same ten seconds of sound in
// real time, one with the speech filter and one with a pass-through filter, which goes
// first taking turns. Returns the middle of the ratios of pairs of blocks (each side first
// in one of the two); ours and bare get the middle times per block.
double AudioThreadRatio(const std::vector<std::vector<float>> &planes, double *ours, double *bare)
{
	FilteredLine first("speech_recognition_filter", 2, false);
	FilteredLine second("bench_pass_through_filter", 3, false);
	// The recogniser's model loads on its own thread first.
	if (!WaitUntil([&] { return first.State("ready") != 0; }, 60000))
		return -1;
	const size_t blocks = std::min<size_t>(1000, planes[0].size() / kBlock) / 2 * 2;
	std::vector<double> ratios, speechTimes, bareTimes;
	auto timeBlock = [&](FilteredLine &line, size_t block) {
		const double before = ThreadCpuNs();
		line.Output(planes, block * kBlock, kBlock);
		return ThreadCpuNs() - before;
	};
	auto next = std::chrono::steady_clock::now();
	double pairSpeech = 0, pairBare = 0;
	for (size_t block = 0; block < blocks; ++block) {
		if (block > 0 && block % 100 == 0)
			first.TradeFilters(second);
		FilteredLine &speech = first.Speech() ? first : second;
		FilteredLine &passThrough = first.Speech() ? second : first;
		Touch(planes, block * kBlock, kBlock);
		double withSpeech, withBare;
		if (block % 2 == 0) {
			withSpeech = timeBlock(speech, block);
			withBare = timeBlock(passThrough, block);
		} else {
			withBare = timeBlock(passThrough, block);
			withSpeech = timeBlock(speech, block);
		}
		speechTimes.push_back(withSpeech);
		bareTimes.push_back(withBare);
		pairSpeech += withSpeech;
		pairBare += withBare;
		if (block % 2 == 1) {
			ratios.push_back(pairSpeech / pairBare);
			pairSpeech = pairBare = 0;
		}
		next += std::chrono::milliseconds(10);
		std::this_thread::sleep_until(next);
	}
	*ours = Median(speechTimes);
	*bare = Median(bareTimes);
	return Median(ratios);
}

// Opens the module of the filter that hands libobs's sound on as it came.
bool LoadPassThrough()
{
	obs_module_t *module = nullptr;
	if (obs_open_module(&module, KORVO_BENCH_PASS_THROUGH_MODULE, "") != MODULE_SUCCESS)
		return false;
	return obs_init_module(module) && obs_source_get_display_name("bench_pass_through_filter");
}

} // namespace

int main(int argc, char **argv)
{
	// One part alone: --recogniser or --audio-thread.
	const std::string only = argc > 1 ? argv[1] : "";
	const bool recogniserPart = only != "--audio-thread";
	const bool audioThreadPart = only != "--recogniser";
	base_set_log_handler(BenchLogHandler, nullptr);
	ObsTestRuntime runtime;
	if (!runtime.Started()) {
		fprintf(stderr, "libobs did not start: %s\n", runtime.Error().c_str());
		return 1;
	}
	if (!obs_source_get_display_name("speech_recognition_filter")) {
		fprintf(stderr, "no speech module in %s\n", ObsTestRuntime::ModuleBinaryDir().c_str());
		return 1;
	}
	if (!LoadPassThrough()) {
		fprintf(stderr, "could not load %s\n", KORVO_BENCH_PASS_THROUGH_MODULE);
		return 1;
	}

	const std::vector<int16_t> speech = Recordings();
	if (speech.size() < 16000 * 20) {
		fprintf(stderr, "the recordings of pocketsphinx-testdata are missing\n");
		return 1;
	}
	const double seconds = double(speech.size()) / 16000;
	const std::vector<std::vector<float>> planes = AsMicrophone(speech);

	char pattern[] = "/tmp/bench-speech-XXXXXX";
	const std::string folder = mkdtemp(pattern) ? pattern : "/tmp";
	WriteFile(folder + "/speech.raw", speech.data(), speech.size() * 2);
	const std::vector<int16_t> silence(1600, 0);
	WriteFile(folder + "/silence.raw", silence.data(), silence.size() * 2);
	WriteFile(folder + "/speech.ctl", "speech\n", 7);
	WriteFile(folder + "/silence.ctl", "silence\n", 8);

	std::vector<double> recognition;
	for (int round = 0; recogniserPart && round < kRounds; ++round) {
		// Which goes first takes turns, so a change of the machine's load weighs on both
		// alike.
		size_t words = 0;
		double batch = -1, ours = -1;
		if (round % 2 == 0) {
			batch = BatchRecognition(folder);
			ours = OurRecognition(planes, &words);
		} else {
			ours = OurRecognition(planes, &words);
			batch = BatchRecognition(folder);
		}
		if (batch <= 0 || ours <= 0) {
			fprintf(stderr, "round %d failed: batch %.3f s, ours %.3f s\n", round, batch, ours);
			return 1;
		}
		printf("recognition, round %d: ours %.3f s, pocketsphinx_batch %.3f s for %.1f s of "
		       "sound (%zu words recognised)\n",
		       round + 1, ours, batch, seconds, words);
		recognition.push_back(ours / batch);
	}

	std::vector<double> perBlock;
	for (int round = 0; audioThreadPart && round < kBlockRounds; ++round) {
		double ours = 0, bare = 0;
		const double ratio = AudioThreadRatio(planes, &ours, &bare);
		if (ratio <= 0) {
			fprintf(stderr, "round %d of the audio thread failed\n", round);
			return 1;
		}
		printf("audio thread per block, round %d: %.0f ns with the speech filter, %.0f ns with "
		       "a pass-through filter, middle ratio of the blocks %.3f\n",
		       round + 1, ours, bare, ratio);
		perBlock.push_back(ratio);
	}
	std::filesystem::remove_all(folder);

	if (recogniserPart)
		printf("ratio recogniser CPU per second of speech against pocketsphinx_batch: %.3f (goal <= "
		       "1.2)\n",
		       Median(recognition));
	if (audioThreadPart)
		printf("ratio audio thread per block with the speech filter against a pass-through filter: "
		       "%.3f (goal <= 1.1)\n",
		       Median(perBlock));
	return 0;
}
