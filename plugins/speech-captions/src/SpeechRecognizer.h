#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class SpeechAudioQueue;

// The files of a pocketsphinx model below its folder: the acoustic model, the language
// model and the pronouncing dictionary, as Debian's US English model lays them out.
struct SpeechModel {
	std::string folder;
	std::string acoustic;
	std::string language;
	std::string dictionary;

	static SpeechModel InFolder(const std::string &folder);
};

// Recognises the sound of a queue with pocketsphinx on a thread of its own: loads the model
// there, resamples the queue's mono samples to 16 kHz and decodes them as they come. pocketsphinx tells where speech starts and ends; while someone speaks the
// hypothesis so far is delivered whenever it changes (at most four times a second), and
// when they stop the utterance's final hypothesis. Nothing is delivered for an utterance
// that held no words.
class SpeechRecognizer
{
public:
	// On the recogniser's thread: the text, and whether it is the utterance's last word.
	using Deliver = std::function<void(const std::string &text, bool final)>;

	// sampleRate: the queue's samples per second.
	// The queue outlives the recogniser.
	SpeechRecognizer(SpeechAudioQueue &queue, uint32_t sampleRate, SpeechModel model,
			 Deliver deliver);
	// Stops the thread, waits for it and frees the decoder.
	~SpeechRecognizer();
	SpeechRecognizer(const SpeechRecognizer &) = delete;
	SpeechRecognizer &operator=(const SpeechRecognizer &) = delete;

	// Any thread: what was heard so far is let go unsaid, and the next sound starts anew.
	void Restart();
	// The model is loaded and the decoder hears the queue.
	bool Ready() const { return ready; }
	// The model could not be loaded: the recogniser stays deaf.
	bool Failed() const { return failed; }
	// Samples taken from the queue and decoded.
	uint64_t Heard() const { return heard; }

	// pocketsphinx's warnings and errors go to the libobs log ("[speech]: ..."), its
	// information nowhere; off gives its own logging back. Process-wide.
	static void LogThroughObs(bool on);

private:
	void Run();
	bool Load();
	void Hear(const int16_t *samples, size_t count);
	void Decode(const int16_t *samples, size_t count);
	void EndUtterance(bool say);
	void ReportDrops();

	SpeechAudioQueue &queue;
	uint32_t sampleRate;
	SpeechModel model;
	Deliver deliver;

	std::mutex mutex;
	std::condition_variable wake;
	std::atomic<bool> stopping{false};
	std::atomic<bool> restart{false};
	std::atomic<bool> ready{false};
	std::atomic<bool> failed{false};
	std::atomic<uint64_t> heard{0};
	std::thread thread;

	// The recogniser's thread only.
	struct Decoder;
	std::unique_ptr<Decoder> decoder;
};
