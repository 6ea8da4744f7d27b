#pragma once

#include "common/SourceLog.h"

#include <obs.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

struct pa_context;
struct pa_mainloop;
struct pa_stream;

// One thread per audio source. It records the chosen PulseAudio source (the default one,
// or the default sink's monitor for desktop audio) and hands 48 kHz stereo float audio to
// libobs. While no server or device can be reached, and for the "Test Audio" device, it
// produces silence (a sine of $KORVO_TEST_AUDIO_TONE_HZ in tests) so the channel keeps
// running, and tries the server again every two seconds.
class AudioWorker
{
public:
	AudioWorker(obs_source_t *source, bool desktop);
	~AudioWorker();
	AudioWorker(const AudioWorker &) = delete;
	AudioWorker &operator=(const AudioWorker &) = delete;

	// Any thread.
	void SetDevice(const std::string &deviceId);

private:
	void Run();
	void Connect(const std::string &device);
	void Disconnect();
	void ProduceTestAudio(uint64_t &next);
	void Wake();
	static void OnContextState(pa_context *context, void *data);
	static void OnStreamState(pa_stream *stream, void *data);
	static void OnStreamRead(pa_stream *stream, size_t bytes, void *data);

	obs_source_t *source;
	bool desktop;
	StateLog log;
	std::thread thread;
	std::atomic<bool> stopping{false};
	std::mutex mutex;
	std::string device;
	bool deviceChanged = true;

	// Worker thread only.
	pa_mainloop *loop = nullptr;
	pa_context *context = nullptr;
	pa_stream *stream = nullptr;
	bool streaming = false;
	bool failed = false;
	bool serverReached = false; // the context has been ready since the last Connect
	std::string connectedDevice;
	uint64_t retryAt = 0;
	double tonePhase = 0.0;
	double toneHz = 0.0;
	float testBuffer[480 * 2];
};
