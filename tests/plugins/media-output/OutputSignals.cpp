/*
 * Collects an output's signals into a list under a mutex, so that a test thread can wait for them
 * or count them. The constructor connects one hook per signal name; OnSignal finds its recorder
 * through the hook and Add stores the name and wakes the waiters.
 */
#include "OutputSignals.h"

#include <algorithm>
#include <chrono>

namespace
{

const char *const signalNames[] = {"start", "stopping", "stop", "reconnect",
				   "reconnect_success"};

} // namespace

OutputSignals::OutputSignals(obs_output_t *out) : output(out)
{
	hooks.reserve(std::size(signalNames));
	for (const char *name : signalNames)
		hooks.push_back({this, name});
	signal_handler_t *handler = obs_output_get_signal_handler(output);
	// Connected only once the vector is full: the handler keeps each hook's address, which a
	// growing vector would move.
	for (Hook &hook : hooks)
		signal_handler_connect(handler, hook.name, OnSignal, &hook);
}

OutputSignals::~OutputSignals()
{
	signal_handler_t *handler = obs_output_get_signal_handler(output);
	// A connection is found by the same callback and data pointer it was made with.
	for (Hook &hook : hooks)
		signal_handler_disconnect(handler, hook.name, OnSignal, &hook);
}

// The thread that raised the signal.
void OutputSignals::OnSignal(void *data, calldata_t *params)
{
	auto *hook = static_cast<Hook *>(data);
	hook->owner->Add(hook->name, params);
}

void OutputSignals::Add(const std::string &name, calldata_t *params)
{
	std::lock_guard<std::mutex> lock(mutex);
	names.push_back(name);
	// Stored under the same lock as the name, so whoever sees "stop" also sees its code.
	if (name == "stop")
		stopCode = int(calldata_int(params, "code"));
	changed.notify_all();
}

bool OutputSignals::WaitFor(const std::string &name, int timeoutMs, int count)
{
	std::unique_lock<std::mutex> lock(mutex);
	return changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
		return std::count(names.begin(), names.end(), name) >= count;
	});
}

int OutputSignals::Count(const std::string &name) const
{
	std::lock_guard<std::mutex> lock(mutex);
	return int(std::count(names.begin(), names.end(), name));
}

int OutputSignals::StopCode() const
{
	std::lock_guard<std::mutex> lock(mutex);
	return stopCode;
}

std::vector<std::string> OutputSignals::Names() const
{
	std::lock_guard<std::mutex> lock(mutex);
	return names;
}
