/*
 * Turns a queue's sound into text on one thread of its own. The constructor starts Run, which
 * loads the model and then loops: a chunk popped from the queue goes through Hear, which resamples
 * it, to Decode, which feeds pocketsphinx and delivers partial texts, and EndUtterance delivers
 * the final one. Other threads only set flags and wake the loop, or read atomic counters and
 * states. The decoder belongs to the recogniser's thread alone and therefore needs no lock.
 */
#include "SpeechRecognizer.h"
#include "SpeechAudioQueue.h"

#include <media-io/audio-resampler.h>
#include <util/base.h>
#include <util/platform.h>
#include <util/threading.h>

#include <pocketsphinx.h>
// Not the C library's <err.h>, which comes first in the search.
#include <sphinxbase/err.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{

const uint32_t kDecoderRate = 16000;
// The most the decoder takes at a time: a tenth of a second.
const uint32_t kChunkMs = 100;
// While someone speaks, the hypothesis is asked for after this much more speech.
const size_t kPartialSamples = kDecoderRate / 4;
const auto kIdleWait = std::chrono::milliseconds(50);

void SphinxToObs(void *, err_lvl_t level, const char *format, ...)
{
	if (level < ERR_WARN)
		return;
	char line[1024];
	va_list args;
	va_start(args, format);
	vsnprintf(line, sizeof(line), format, args);
	va_end(args);
	size_t length = strlen(line);
	// Trailing newlines and blanks are cut because blog ends the line itself.
	while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == ' '))
		line[--length] = 0;
	blog(level >= ERR_ERROR ? LOG_ERROR : LOG_WARNING, "[speech]: pocketsphinx: %s", line);
}

} // namespace

SpeechModel SpeechModel::InFolder(const std::string &folder)
{
	return {folder, folder + "/en-us", folder + "/en-us.lm.bin", folder + "/cmudict-en-us.dict"};
}

// Owns the pocketsphinx decoder and the resampler. Either may still be null when Load gives up
// halfway, so the destructor checks each, and it ends an open utterance before freeing the
// decoder.
struct SpeechRecognizer::Decoder {
	~Decoder()
	{
		if (ps) {
			if (inUtterance)
				ps_end_utt(ps);
			ps_free(ps);
		}
		if (resampler)
			audio_resampler_destroy(resampler);
	}

	ps_decoder_t *ps = nullptr;
	audio_resampler_t *resampler = nullptr;
	bool inUtterance = false;
	// The utterance holds speech; samples decoded since the hypothesis was last asked for.
	bool speaking = false;
	size_t sinceHypothesis = 0;
	std::string lastPartial;
	uint64_t droppedSamples = 0;
};

void SpeechRecognizer::LogThroughObs(bool on)
{
	if (on) {
		err_set_callback(SphinxToObs, nullptr);
		// Its table of settings goes to that file, not through the callback.
		err_set_logfp(nullptr);
	} else {
		err_set_callback(err_logfp_cb, nullptr);
		err_set_logfp(stderr);
	}
}

SpeechRecognizer::SpeechRecognizer(SpeechAudioQueue &queue, uint32_t sampleRate,
				   SpeechModel model, Deliver deliver)
	: queue(queue), sampleRate(sampleRate), model(std::move(model)), deliver(std::move(deliver))
{
	// Started in the body, not the initialiser list, so that every member Run uses is already
	// constructed.
	thread = std::thread([this] { Run(); });
}

SpeechRecognizer::~SpeechRecognizer()
{
	{
		// The flag is atomic, yet it is set under the mutex: otherwise it could change between a
		// waiter's check and its sleep, and the wake-up would be lost. After a failed load the
		// thread waits without a timeout, so the join would then hang.
		std::lock_guard<std::mutex> lock(mutex);
		stopping = true;
	}
	wake.notify_all();
	thread.join();
}

void SpeechRecognizer::Restart()
{
	{
		std::lock_guard<std::mutex> lock(mutex);
		restart = true;
	}
	wake.notify_all();
}

// The recogniser's thread.
bool SpeechRecognizer::Load()
{
	for (const std::string *path : {&model.acoustic, &model.language, &model.dictionary}) {
		if (!os_file_exists(path->c_str())) {
			blog(LOG_ERROR,
			     "[speech]: no US English speech model: '%s' is missing (Debian's "
			     "package pocketsphinx-en-us puts it there); speech is not recognised",
			     path->c_str());
			return false;
		}
	}
	cmd_ln_t *config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", model.acoustic.c_str(), "-lm",
				       model.language.c_str(), "-dict", model.dictionary.c_str(), nullptr);
	if (!config) {
		blog(LOG_ERROR, "[speech]: the speech model in '%s' was refused", model.folder.c_str());
		return false;
	}
	decoder = std::make_unique<Decoder>();
	decoder->ps = ps_init(config);
	// The decoder keeps its own reference to the config, so ours is released whether or not
	// ps_init succeeded.
	cmd_ln_free_r(config);
	if (!decoder->ps) {
		blog(LOG_ERROR, "[speech]: the speech model in '%s' could not be loaded", model.folder.c_str());
		return false;
	}
	resample_info to = {kDecoderRate, AUDIO_FORMAT_16BIT, SPEAKERS_MONO};
	resample_info from = {sampleRate, AUDIO_FORMAT_16BIT, SPEAKERS_MONO};
	decoder->resampler = audio_resampler_create(&to, &from);
	if (!decoder->resampler) {
		blog(LOG_ERROR, "[speech]: no resampler from %u Hz to %u Hz", sampleRate, kDecoderRate);
		return false;
	}
	if (ps_start_utt(decoder->ps) < 0)
		return false;
	decoder->inUtterance = true;
	blog(LOG_INFO, "[speech]: recognising US English on this computer with the model in '%s'",
	     model.folder.c_str());
	return true;
}

// The recogniser's thread.
void SpeechRecognizer::Run()
{
	os_set_thread_name("speech-decoder");
	if (!Load()) {
		decoder.reset();
		failed = true;
		// Deaf until stopped; the queue keeps only its newest sound meanwhile.
		std::unique_lock<std::mutex> lock(mutex);
		wake.wait(lock, [this] { return stopping.load(); });
		return;
	}
	ready = true;
	// At 48000 Hz a chunk is 48000 * 100 / 1000 = 4800 samples. The minimum of 1 keeps a very low
	// rate from asking for nothing.
	const size_t chunk = std::max<size_t>(sampleRate * kChunkMs / 1000, 1);
	std::vector<int16_t> samples;
	while (!stopping) {
		// The exchange takes and clears the request in one step, so a Restart arriving during the
		// work below is kept for the next round.
		if (restart.exchange(false)) {
			queue.Clear();
			EndUtterance(false);
		}
		const size_t count = queue.Pop(samples, chunk);
		ReportDrops();
		if (count == 0) {
			std::unique_lock<std::mutex> lock(mutex);
			// Pushing sound wakes nobody, so the timeout is what finds new samples, up to 50 ms
			// late. Only stopping and restarting cut the wait short.
			wake.wait_for(lock, kIdleWait, [this] { return stopping || restart; });
			continue;
		}
		Hear(samples.data(), count);
		// Counted at the queue's rate, before resampling, so it compares directly with the queue's
		// Received.
		heard += count;
	}
	if (decoder && decoder->droppedSamples > 0)
		blog(LOG_INFO, "[speech]: %.1f s of sound were dropped in all",
		     double(decoder->droppedSamples) / sampleRate);
	decoder.reset();
}

// The recogniser's thread.
void SpeechRecognizer::ReportDrops()
{
	const uint64_t dropped = queue.TakeDropped();
	if (dropped == 0)
		return;
	// Only the first loss is logged as it happens; later ones just add to the total that Run
	// reports at the end.
	if (decoder->droppedSamples == 0)
		blog(LOG_WARNING,
		     "[speech]: recognition falls behind the microphone; the oldest sound is "
		     "dropped for the newest");
	decoder->droppedSamples += dropped;
}

// The recogniser's thread.
void SpeechRecognizer::Hear(const int16_t *samples, size_t count)
{
	const uint8_t *input[MAX_AV_PLANES] = {reinterpret_cast<const uint8_t *>(samples)};
	// The resampler points this at a buffer of its own, which its next call reuses, so the samples
	// are decoded at once.
	uint8_t *output[MAX_AV_PLANES] = {};
	uint32_t resampled = 0;
	uint64_t offset = 0;
	if (!audio_resampler_resample(decoder->resampler, output, &resampled, &offset, input, uint32_t(count)))
		return;
	if (resampled > 0)
		Decode(reinterpret_cast<const int16_t *>(output[0]), resampled);
}

// The recogniser's thread.
void SpeechRecognizer::Decode(const int16_t *samples, size_t count)
{
	Decoder &d = *decoder;
	// EndUtterance leaves no utterance open; the next sound opens one here.
	if (!d.inUtterance) {
		if (ps_start_utt(d.ps) < 0)
			return;
		d.inUtterance = true;
	}
	if (ps_process_raw(d.ps, samples, count, FALSE, FALSE) < 0)
		return;
	const bool inSpeech = ps_get_in_speech(d.ps) != 0;
	if (inSpeech) {
		d.speaking = true;
		d.sinceHypothesis += count;
		// The threshold is 4000 samples. With chunks of about 1600 after resampling, the count
		// goes 1600, 3200, 4800, so the hypothesis is asked for at every third chunk of speech.
		if (d.sinceHypothesis >= kPartialSamples) {
			d.sinceHypothesis = 0;
			const char *hypothesis = ps_get_hyp(d.ps, nullptr);
			if (hypothesis && *hypothesis && d.lastPartial != hypothesis) {
				d.lastPartial = hypothesis;
				deliver(d.lastPartial, false);
			}
		}
	} else if (d.speaking) {
		// Silence ends the utterance only once speech was heard in it; silence before the first
		// word leaves it open.
		EndUtterance(true);
	}
}

// The recogniser's thread: ends the utterance, saying its final hypothesis when asked to.
void SpeechRecognizer::EndUtterance(bool say)
{
	Decoder &d = *decoder;
	if (d.inUtterance) {
		// Ending comes first because pocketsphinx finishes its search there, and the hypothesis
		// read afterwards is the final one.
		ps_end_utt(d.ps);
		d.inUtterance = false;
		const char *hypothesis = say && d.speaking ? ps_get_hyp(d.ps, nullptr) : nullptr;
		if (hypothesis && *hypothesis)
			deliver(hypothesis, true);
	}
	// Cleared even when no utterance was open, so the next one never compares its first partial
	// text with an old one.
	d.speaking = false;
	d.sinceHypothesis = 0;
	d.lastPartial.clear();
}
