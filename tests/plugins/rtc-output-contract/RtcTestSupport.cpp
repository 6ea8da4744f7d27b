/*
 * Records what an output reports, lets a test wait for it, and supplies a canvas of known colour
 * to send. Callbacks arrive on the output's threads, append under a mutex and wake the waiters;
 * the getters return copies taken under that mutex, so a test can inspect them while more arrive.
 * State that nobody signals is polled with the free WaitUntil instead. The solid source and the
 * RGB to YUV conversion go together: one draws a colour, the other tells which samples to expect
 * from it.
 */
#include "RtcTestSupport.h"

#include <graphics/vec4.h>

#include <thread>

void InteractEventRecorder::Attach(obs_output_t *output)
{
	proc_handler_add(obs_output_get_proc_handler(output),
			 RtcOutput::Proc::InteractEngineCallback.declaration, Proc, this);
}

// On the output's threads (the vendor SDK's callback thread, or the procedure caller's).
void InteractEventRecorder::Proc(void *param, calldata_t *data)
{
	auto *recorder = static_cast<InteractEventRecorder *>(param);
	RtcEvent event;
	// Taken on entry, so waiting for the lock below does not delay the recorded time.
	event.at = std::chrono::steady_clock::now();
	// Stays -1 when the call has no "callback" value; the event is recorded all the same.
	long long code = -1;
	calldata_get_int(data, "callback", &code);
	event.code = code;
	const char *uid = nullptr;
	if (calldata_get_string(data, "uid", &uid) && uid) {
		event.hasUid = true;
		event.uid = uid;
		// Worked out from the text, not read from the block: "user1" gives 6.
		event.uidSize = event.uid.size() + 1;
	}
	bool flag = false;
	long long value = 0;
	// The read succeeds only when the stored size equals the requested one, which tells a one-byte
	// bool from an eight-byte integer. With any other size, paramSize stays 0.
	if (calldata_get_data(data, "param", &flag, sizeof(flag))) {
		event.paramSize = sizeof(flag);
		event.param = flag;
	} else if (calldata_get_data(data, "param", &value, sizeof(value))) {
		event.paramSize = sizeof(value);
		event.param = value;
	}
	std::lock_guard<std::mutex> lock(recorder->mutex);
	recorder->events.push_back(event);
	recorder->changed.notify_all();
}

std::vector<RtcEvent> InteractEventRecorder::Events() const
{
	std::lock_guard<std::mutex> lock(mutex);
	return events;
}

std::vector<RtcEvent> InteractEventRecorder::Events(InteractEvent code) const
{
	std::vector<RtcEvent> matching;
	// Works on a copy, so the mutex is already free again while filtering.
	for (const RtcEvent &event : Events())
		if (event.code == int64_t(code))
			matching.push_back(event);
	return matching;
}

std::vector<int64_t> InteractEventRecorder::Params(InteractEvent code, const std::string &uid) const
{
	std::vector<int64_t> params;
	for (const RtcEvent &event : Events(code))
		if (uid.empty() || event.uid == uid)
			params.push_back(event.param);
	return params;
}

bool InteractEventRecorder::WaitFor(InteractEvent code, int count, int timeoutMs) const
{
	// Counts everything since the last Clear, so events that came before this call count too and
	// it may return at once.
	return WaitUntil(
	    [&](const std::vector<RtcEvent> &all) {
		    int seen = 0;
		    for (const RtcEvent &event : all)
			    seen += event.code == int64_t(code);
		    return seen >= count;
	    },
	    timeoutMs);
}

bool InteractEventRecorder::WaitUntil(
    const std::function<bool(const std::vector<RtcEvent> &)> &condition, int timeoutMs) const
{
	std::unique_lock<std::mutex> lock(mutex);
	// The condition runs with the mutex held, so it must use the list it is given; calling
	// Events() or Params() from it would lock the same mutex twice.
	return changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
				[&] { return condition(events); });
}

void InteractEventRecorder::Clear()
{
	std::lock_guard<std::mutex> lock(mutex);
	events.clear();
}

// Signals sent before this point are not seen, so it is built before the output starts.
OutputSignals::OutputSignals(obs_output_t *out) : output(out)
{
	signal_handler_t *signals = obs_output_get_signal_handler(output);
	signal_handler_connect(signals, "start", OnStart, this);
	signal_handler_connect(signals, "stop", OnStop, this);
}

// Needs a live output, so it must be destroyed before the output's last reference goes. Callback
// and pointer must be the same pair as in the constructor.
OutputSignals::~OutputSignals()
{
	signal_handler_t *signals = obs_output_get_signal_handler(output);
	signal_handler_disconnect(signals, "start", OnStart, this);
	signal_handler_disconnect(signals, "stop", OnStop, this);
}

void OutputSignals::OnStart(void *param, calldata_t *)
{
	auto *self = static_cast<OutputSignals *>(param);
	std::lock_guard<std::mutex> lock(self->mutex);
	self->starts++;
	self->changed.notify_all();
}

void OutputSignals::OnStop(void *param, calldata_t *data)
{
	auto *self = static_cast<OutputSignals *>(param);
	std::lock_guard<std::mutex> lock(self->mutex);
	self->stops.push_back(calldata_int(data, "code"));
	const char *error = calldata_string(data, "last_error");
	// Added under the same lock as the code, even when there is no error text, so entry i of both
	// lists belongs to the same stop.
	self->stopErrors.push_back(error ? error : "");
	self->changed.notify_all();
}

int OutputSignals::Starts() const
{
	std::lock_guard<std::mutex> lock(mutex);
	return starts;
}

std::vector<long long> OutputSignals::StopCodes() const
{
	std::lock_guard<std::mutex> lock(mutex);
	return stops;
}

std::vector<std::string> OutputSignals::StopErrors() const
{
	std::lock_guard<std::mutex> lock(mutex);
	return stopErrors;
}

bool OutputSignals::WaitForStart(int timeoutMs) const
{
	std::unique_lock<std::mutex> lock(mutex);
	// True for any start since construction; it does not wait for a second one.
	return changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
				[&] { return starts > 0; });
}

bool OutputSignals::WaitForStop(int timeoutMs) const
{
	std::unique_lock<std::mutex> lock(mutex);
	return changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
				[&] { return !stops.empty(); });
}

namespace
{

struct SolidSource {
	obs_source_t *source;
	uint32_t color = 0xFFFFFFFF;
	bool ramp = false;
};

void *SolidCreate(obs_data_t *settings, obs_source_t *source)
{
	auto *solid = new SolidSource{source};
	// Overwrites the white default: without a "color" setting this reads 0.
	solid->color = uint32_t(obs_data_get_int(settings, "color"));
	solid->ramp = obs_data_get_bool(settings, "ramp");
	return solid;
}

void SolidDestroy(void *data)
{
	delete static_cast<SolidSource *>(data);
}

// Asks for the canvas size at each call, so the source covers the canvas at whatever size it has.
uint32_t CanvasWidth(void *)
{
	obs_video_info ovi = {};
	obs_get_video_info(&ovi);
	return ovi.base_width;
}

uint32_t CanvasHeight(void *)
{
	obs_video_info ovi = {};
	obs_get_video_info(&ovi);
	return ovi.base_height;
}

// On the media core's graphics thread.
void SolidRender(void *data, gs_effect_t *)
{
	auto *solid = static_cast<SolidSource *>(data);
	gs_effect_t *effect = obs_get_base_effect(OBS_EFFECT_SOLID);
	gs_eparam_t *color = gs_effect_get_param_by_name(effect, "color");
	const uint32_t width = CanvasWidth(nullptr), height = CanvasHeight(nullptr);
	// A ramp is 16 bands from black to the colour, left to right.
	const int bands = solid->ramp ? 16 : 1;
	for (int band = 0; band < bands; ++band) {
		vec4 value;
		vec4_from_rgba(&value, solid->color);
		// Band 0 has 1/16 of the colour, band 15 all of it. Alpha is left unscaled.
		float scale = solid->ramp ? float(band + 1) / bands : 1.0f;
		value.x *= scale, value.y *= scale, value.z *= scale;
		gs_effect_set_vec4(color, &value);
		gs_matrix_push();
		gs_matrix_translate3f(float(width * band / bands), 0.0f, 0.0f);
		while (gs_effect_loop(effect, "Solid"))
			gs_draw_sprite(nullptr, 0, width / bands + 1, height);
		gs_matrix_pop();
	}
}

} // namespace

void RegisterSolidTestSource()
{
	// Keeps the type from being registered twice; it lasts for the whole program, as does the one
	// media core.
	static bool registered = false;
	if (registered)
		return;
	registered = true;
	obs_source_info info = {};
	info.id = "rtc_test_solid";
	info.type = OBS_SOURCE_TYPE_INPUT;
	info.output_flags = OBS_SOURCE_VIDEO;
	info.get_name = [](void *) -> const char * { return "RTC test colour"; };
	info.create = SolidCreate;
	info.destroy = SolidDestroy;
	info.get_width = CanvasWidth;
	info.get_height = CanvasHeight;
	info.video_render = SolidRender;
	obs_register_source(&info);
}

// The caller owns the returned reference and must release it.
obs_source_t *CreateSolidTestSource(uint32_t abgr, bool ramp)
{
	RegisterSolidTestSource();
	obs_data_t *settings = obs_data_create();
	obs_data_set_int(settings, "color", abgr);
	obs_data_set_bool(settings, "ramp", ramp);
	obs_source_t *source = obs_source_create("rtc_test_solid", "rtc colour", settings, nullptr);
	obs_data_release(settings);
	return source;
}

bool WaitUntil(const std::function<bool()> &condition, int timeoutMs)
{
	auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
	// The condition is tested before the clock, so it runs at least once even with a timeout of 0,
	// and once more after the last sleep.
	while (!condition()) {
		if (std::chrono::steady_clock::now() > deadline)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	return true;
}

void RgbToYuv709(int r, int g, int b, int *y, int *u, int *v)
{
	// White gives 235, 128, 128 and pure red gives 63, 102, 240. Adding 0.5 before the cast rounds
	// to the nearest integer, as the sums are positive for inputs from 0 to 255.
	double fy = 0.2126 * r + 0.7152 * g + 0.0722 * b;
	*y = int(16 + fy * 219.0 / 255.0 + 0.5);
	*u = int(128 + (b - fy) / 1.8556 * 224.0 / 255.0 + 0.5);
	*v = int(128 + (r - fy) / 1.5748 * 224.0 / 255.0 + 0.5);
}
