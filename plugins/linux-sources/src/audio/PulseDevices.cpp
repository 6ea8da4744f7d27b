/*
 * Lists PulseAudio sources over a private main loop that runs entirely on the caller's thread.
 * ListAudioDevices connects, sends two queries, and lets RunUntil turn the loop until the
 * callbacks have filled the shared Listing. A single deadline covers both the connection and the
 * queries.
 */
#include "PulseDevices.h"

#include <pulse/pulseaudio.h>
#include <util/platform.h>

const char *const kDefaultAudioDevice = "default";
const char *const kTestAudioDevice = "test_audio";

namespace
{

struct Listing {
	bool desktop = false;
	bool done = false;
	bool serverInfoDone = false;
	AudioDeviceList result;
};

void OnServerInfo(pa_context *, const pa_server_info *info, void *data)
{
	auto *listing = static_cast<Listing *>(data);
	// Set before the null check, so a failed query also ends the wait.
	listing->serverInfoDone = true;
	if (!info)
		return;
	const char *name = listing->desktop ? info->default_sink_name : info->default_source_name;
	listing->result.defaultPresent = name && *name;
}

void OnSource(pa_context *, const pa_source_info *info, int eol, void *data)
{
	auto *listing = static_cast<Listing *>(data);
	// Non-zero both at the end of the list and on an error, so either one finishes the listing.
	if (eol) {
		listing->done = true;
		return;
	}
	if (!info)
		return;
	bool monitor = info->monitor_of_sink != PA_INVALID_INDEX;
	if (monitor != listing->desktop)
		return;
	listing->result.devices.push_back({info->name, info->description ? info->description : info->name});
}

// Runs the loop until `done` or the deadline; false on a timeout or a failed context.
template <typename Done> bool RunUntil(pa_mainloop *loop, pa_context *context, uint64_t deadline, Done done)
{
	while (!done()) {
		pa_context_state_t state = pa_context_get_state(context);
		if (!PA_CONTEXT_IS_GOOD(state))
			return false;
		uint64_t now = os_gettime_ns();
		if (now >= deadline)
			return false;
		// The poll timeout is in microseconds: 1 s left is 1000000000 ns, passed as 1000000.
		if (pa_mainloop_prepare(loop, int((deadline - now) / 1000)) < 0 || pa_mainloop_poll(loop) < 0 ||
		    pa_mainloop_dispatch(loop) < 0)
			return false;
	}
	return true;
}

} // namespace

AudioDeviceList ListAudioDevices(bool desktop, int timeoutMs)
{
	Listing listing;
	listing.desktop = desktop;
	uint64_t deadline = os_gettime_ns() + uint64_t(timeoutMs) * 1000000ull;
	pa_mainloop *loop = pa_mainloop_new();
	pa_context *context = pa_context_new(pa_mainloop_get_api(loop), "korvolive64 device list");
	if (context && pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0 &&
	    RunUntil(loop, context, deadline, [&] { return pa_context_get_state(context) == PA_CONTEXT_READY; })) {
		listing.result.serverRunning = true;
		// Both queries go out before the loop turns again, so they share one wait. On a timeout
		// the result keeps whatever had arrived.
		pa_operation *info = pa_context_get_server_info(context, OnServerInfo, &listing);
		pa_operation *op = pa_context_get_source_info_list(context, OnSource, &listing);
		RunUntil(loop, context, deadline, [&] { return listing.done && listing.serverInfoDone; });
		if (info)
			pa_operation_unref(info);
		if (op)
			pa_operation_unref(op);
	}
	if (context) {
		// Disconnecting drops pending callbacks, which point at the local listing.
		pa_context_disconnect(context);
		pa_context_unref(context);
	}
	pa_mainloop_free(loop);
	return listing.result;
}
