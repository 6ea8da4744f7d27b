/*
 * Runs one thread per source that drives a PulseAudio main loop and falls back to generated audio
 * whenever no stream is recording. SetDevice only stores the wanted device and wakes the loop; the
 * thread picks it up, connects, and lets the callbacks lead from context to stream to samples. The
 * callbacks report trouble by setting failed, and Run does the teardown and schedules the retry.
 * The mutex guards the wanted device and its changed flag, while the connection state belongs to
 * the thread.
 */
#include "AudioWorker.h"

#include "PulseDevices.h"

#include <pulse/pulseaudio.h>
#include <util/platform.h>

#include <cmath>
#include <cstdlib>

namespace
{

const uint32_t kRate = 48000;
const uint32_t kChunkFrames = 480; // 10 ms
const uint64_t kRetryNs = 2000000000ull;

std::string NoServerText(pa_context *context)
{
	return std::string("no PulseAudio server (") + pa_strerror(pa_context_errno(context)) +
	       "); using Test Audio until one runs";
}

} // namespace

AudioWorker::AudioWorker(obs_source_t *source, bool desktop)
	: source(source), desktop(desktop), log(desktop ? "pulse_output_capture" : "pulse_input_capture")
{
	// Read before the thread starts, since the thread uses toneHz without a lock.
	if (const char *tone = getenv("KORVO_TEST_AUDIO_TONE_HZ"))
		toneHz = atof(tone);
	// The loop must exist before the thread, which uses it at once.
	loop = pa_mainloop_new();
	thread = std::thread([this] { Run(); });
}

AudioWorker::~AudioWorker()
{
	// The flag is set before the wake so that the woken thread sees it, and the loop is freed only
	// after the join because Run disconnects through it on its way out.
	stopping = true;
	Wake();
	thread.join();
	pa_mainloop_free(loop);
}

void AudioWorker::SetDevice(const std::string &deviceId)
{
	{
		std::lock_guard<std::mutex> lock(mutex);
		// A repeated device does not interrupt a recording. While a change is still pending, as it
		// is from the start, the call goes through.
		if (deviceId == device && !deviceChanged)
			return;
		device = deviceId;
		deviceChanged = true;
	}
	Wake();
}

void AudioWorker::Wake()
{
	pa_mainloop_wakeup(loop);
}

// Audio worker thread.
void AudioWorker::Run()
{
	uint64_t nextTest = os_gettime_ns();
	while (!stopping) {
		{
			std::lock_guard<std::mutex> lock(mutex);
			if (deviceChanged) {
				// The old connection is closed before the new device takes effect, and a retryAt
				// of 0 lets the connect below happen in this same pass.
				Disconnect();
				connectedDevice = device.empty() ? kDefaultAudioDevice : device;
				deviceChanged = false;
				retryAt = 0;
			}
		}
		// The callbacks run inside dispatch and only set the flag; the stream and context are
		// released here, outside their own callbacks.
		if (failed) {
			Disconnect();
			retryAt = os_gettime_ns() + kRetryNs;
		}
		uint64_t now = os_gettime_ns();
		// The context stays set while a connection is under way, so there is one attempt at a
		// time.
		if (connectedDevice != kTestAudioDevice && !context && now >= retryAt)
			Connect(connectedDevice);

		int timeoutUs = 100000;
		if (!streaming) {
			if (connectedDevice == kTestAudioDevice)
				log.Report(LOG_INFO, "Test Audio");
			ProduceTestAudio(nextTest);
			now = os_gettime_ns();
			// The poll sleeps until the next chunk is due, in microseconds: 4 ms ahead gives 4000.
			// A chunk already due gives 0, which does not wait.
			timeoutUs = nextTest > now ? int((nextTest - now) / 1000) : 0;
		} else {
			// Keeps the test clock at the present while recording, so generated audio resumes from
			// now when the stream ends.
			nextTest = os_gettime_ns();
		}
		if (pa_mainloop_prepare(loop, timeoutUs) < 0 || pa_mainloop_poll(loop) < 0 ||
		    pa_mainloop_dispatch(loop) < 0) {
			// The loop was quit or broke: start it over.
			Disconnect();
			retryAt = os_gettime_ns() + kRetryNs;
		}
	}
	Disconnect();
}

// Audio worker thread.
void AudioWorker::Connect(const std::string &deviceId)
{
	failed = false;
	serverReached = false;
	context = pa_context_new(pa_mainloop_get_api(loop), "korvolive64");
	if (!context) {
		retryAt = os_gettime_ns() + kRetryNs;
		return;
	}
	pa_context_set_state_callback(context, OnContextState, this);
	// NOAUTOSPAWN keeps libpulse from starting a server of its own.
	if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
		// Reported before Disconnect, because the text reads the error from the context that
		// Disconnect releases.
		log.Report(LOG_WARNING, NoServerText(context));
		Disconnect();
		retryAt = os_gettime_ns() + kRetryNs;
	}
}

void AudioWorker::Disconnect()
{
	if (stream) {
		// The callbacks are removed first, so that this deliberate disconnect is not reported as a
		// lost server or device. The stream goes before the context it was made from.
		pa_stream_set_state_callback(stream, nullptr, nullptr);
		pa_stream_set_read_callback(stream, nullptr, nullptr);
		pa_stream_disconnect(stream);
		pa_stream_unref(stream);
		stream = nullptr;
	}
	if (context) {
		pa_context_set_state_callback(context, nullptr, nullptr);
		pa_context_disconnect(context);
		pa_context_unref(context);
		context = nullptr;
	}
	streaming = false;
	failed = false;
}

// Audio worker thread (inside the loop's dispatch).
void AudioWorker::OnContextState(pa_context *context, void *data)
{
	auto *worker = static_cast<AudioWorker *>(data);
	pa_context_state_t state = pa_context_get_state(context);
	if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) {
		// A connection that never got through is the same missing server on every retry:
		// the same line, which the log writes once.
		worker->log.Report(LOG_WARNING, worker->serverReached
						    ? "the PulseAudio server went away; using "
						      "Test Audio until it returns"
						    : NoServerText(context));
		worker->failed = true;
		return;
	}
	if (state == PA_CONTEXT_READY)
		worker->serverReached = true;
	if (state != PA_CONTEXT_READY || worker->stream)
		return;

	pa_sample_spec spec = {PA_SAMPLE_FLOAT32LE, kRate, 2};
	worker->stream = pa_stream_new(context, worker->desktop ? "Desktop Audio" : "Microphone", &spec, nullptr);
	if (!worker->stream) {
		worker->failed = true;
		return;
	}
	pa_stream_set_state_callback(worker->stream, OnStreamState, worker);
	pa_stream_set_read_callback(worker->stream, OnStreamRead, worker);
	pa_buffer_attr attr = {};
	attr.maxlength = uint32_t(-1);
	// 480 frames of two 4-byte floats make 3840 bytes, so the server is asked to deliver about 10
	// ms at a time.
	attr.fragsize = kChunkFrames * 2 * sizeof(float);
	std::string name = worker->connectedDevice;
	// These names are resolved by the server, so the default is whatever it has set at that time.
	if (name == kDefaultAudioDevice)
		name = worker->desktop ? "@DEFAULT_MONITOR@" : "@DEFAULT_SOURCE@";
	if (pa_stream_connect_record(worker->stream, name.c_str(), &attr, PA_STREAM_ADJUST_LATENCY) < 0)
		worker->failed = true;
}

// Audio worker thread (inside the loop's dispatch).
void AudioWorker::OnStreamState(pa_stream *stream, void *data)
{
	auto *worker = static_cast<AudioWorker *>(data);
	switch (pa_stream_get_state(stream)) {
	case PA_STREAM_READY:
		// From here on Run stops producing test audio.
		worker->streaming = true;
		worker->log.Report(LOG_INFO, "recording '" + std::string(pa_stream_get_device_name(stream)) + "'");
		break;
	case PA_STREAM_FAILED:
	case PA_STREAM_TERMINATED:
		worker->log.Report(LOG_WARNING, "cannot record '" + worker->connectedDevice + "' (" +
							pa_strerror(pa_context_errno(worker->context)) +
							"); silent until it can");
		worker->failed = true;
		break;
	default:
		break;
	}
}

// Audio worker thread (inside the loop's dispatch).
void AudioWorker::OnStreamRead(pa_stream *stream, size_t, void *data)
{
	auto *worker = static_cast<AudioWorker *>(data);
	const void *samples = nullptr;
	size_t bytes = 0;
	while (pa_stream_readable_size(stream) > 0) {
		// Zero bytes means that there is nothing to read, and then nothing may be dropped either.
		if (pa_stream_peek(stream, &samples, &bytes) < 0 || bytes == 0)
			return;
		if (samples) { // null is a hole in the stream: skip it
			obs_source_audio audio = {};
			audio.data[0] = static_cast<const uint8_t *>(samples);
			audio.frames = uint32_t(bytes / (2 * sizeof(float)));
			audio.speakers = SPEAKERS_STEREO;
			audio.format = AUDIO_FORMAT_FLOAT;
			audio.samples_per_sec = kRate;
			// The time of the first sample, not of the arrival: 480 frames at 48000 Hz put it 10
			// ms before now.
			audio.timestamp = os_gettime_ns() - uint64_t(audio.frames) * 1000000000ull / kRate;
			obs_source_output_audio(worker->source, &audio);
		}
		// Holes are dropped too; otherwise the readable size would not fall and the loop would not
		// end.
		pa_stream_drop(stream);
	}
}

// Audio worker thread: 10 ms chunks of silence or a tone, up to the present.
void AudioWorker::ProduceTestAudio(uint64_t &next)
{
	uint64_t chunkNs = uint64_t(kChunkFrames) * 1000000000ull / kRate;
	uint64_t now = os_gettime_ns();
	// A chunk lasts 10 ms, so the clock restarts once it is more than 200 ms behind; a shorter lag
	// is made up chunk by chunk.
	if (next + chunkNs * 20 < now) // after a stall, restart the clock instead of bursting
		next = now;
	while (next <= now) {
		for (uint32_t i = 0; i < kChunkFrames; ++i) {
			float value = 0.0f;
			if (toneHz > 0.0) {
				value = float(0.5 * std::sin(tonePhase));
				// The phase carries over between chunks, so the tone has no break at their edges,
				// and fmod keeps it within one turn.
				tonePhase = std::fmod(tonePhase + 2.0 * M_PI * toneHz / kRate, 2.0 * M_PI);
			}
			testBuffer[i * 2] = testBuffer[i * 2 + 1] = value;
		}
		obs_source_audio audio = {};
		audio.data[0] = reinterpret_cast<const uint8_t *>(testBuffer);
		audio.frames = kChunkFrames;
		audio.speakers = SPEAKERS_STEREO;
		audio.format = AUDIO_FORMAT_FLOAT;
		audio.samples_per_sec = kRate;
		// Stamped from the schedule instead of the clock, so that consecutive chunks join exactly.
		audio.timestamp = next;
		obs_source_output_audio(source, &audio);
		next += chunkNs;
	}
}
