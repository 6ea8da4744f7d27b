/*
 * Runs a worker thread that turns libobs's running totals into periodic figures for the handler.
 * Start hands it an output, SetLive marks the stream as up and takes a first sample, and each
 * report then covers the time since the sample before it. One mutex guards the state the threads
 * share, and Stop must come before the watched output is released.
 */
#include "EngineStreamStats.h"
#include "EngineHandlerGate.h"
#include "enginekit/IEngineEventHandler.h"

#include <util/platform.h>

#include <chrono>

EngineStreamStats::EngineStreamStats(EngineHandlerGate &handlerGate) : gate(handlerGate) {}

EngineStreamStats::~EngineStreamStats()
{
	Stop();
}

void EngineStreamStats::Start(obs_output_t *watched)
{
	Stop();
	{
		std::lock_guard<std::mutex> lock(mutex);
		output = watched;
		stopping = false;
		live = false;
	}
	worker = std::thread(&EngineStreamStats::Run, this);
}

void EngineStreamStats::Stop()
{
	{
		std::lock_guard<std::mutex> lock(mutex);
		stopping = true;
		live = false;
	}
	wake.notify_all();
	// Joined with the mutex free: the thread needs it to leave its wait, so a join under the lock
	// would hang.
	if (worker.joinable())
		worker.join();
	std::lock_guard<std::mutex> lock(mutex);
	output = nullptr;
}

void EngineStreamStats::SetLive(bool nowLive)
{
	std::lock_guard<std::mutex> lock(mutex);
	live = nowLive;
	// A fresh baseline keeps bytes and frames from before the stream was live out of the first
	// report.
	if (live && output)
		last = TakeSample(output);
}

int EngineStreamStats::CongestionLevel(float congestion)
{
	if (congestion < 0.1f)
		return 1;
	if (congestion < 0.4f)
		return 2;
	if (congestion < 0.8f)
		return 3;
	return 0;
}

EngineStreamStats::Sample EngineStreamStats::TakeSample(obs_output_t *watched)
{
	Sample sample;
	sample.bytes = obs_output_get_total_bytes(watched);
	sample.laggedFrames = obs_get_lagged_frames();
	sample.renderedFrames = obs_get_total_frames();
	sample.timeNs = os_gettime_ns();
	return sample;
}

// The statistics thread.
void EngineStreamStats::Run()
{
	std::unique_lock<std::mutex> lock(mutex);
	while (!stopping) {
		wake.wait_for(lock, std::chrono::milliseconds(intervalMs),
			      [this] { return stopping; });
		if (!stopping && live && output)
			Report();
	}
}

// The statistics thread, with the lock held: a "stop" waits for the report to be raised.
void EngineStreamStats::Report()
{
	Sample now = TakeSample(output);
	// SetLive does not wake the thread, so the first interval may be short; dividing by the
	// measured time keeps the rate right: 1,000,000 bytes in 2 s give 4000 kbps.
	double seconds = double(now.timeNs - last.timeNs) / 1e9;
	double bandwidthKbps =
	    seconds > 0 ? double(now.bytes - last.bytes) * 8 / 1000 / seconds : 0;
	// More than a tenth of the frames of the interval rendered late: the machine is busy.
	uint32_t lagged = now.laggedFrames - last.laggedFrames;
	uint32_t rendered = now.renderedFrames - last.renderedFrames;
	// Of 60 rendered frames, 6 late ones are not enough (60 > 60 fails), 7 are.
	bool highResource = rendered > 0 && lagged * 10 > rendered;
	last = now;

	int total = obs_output_get_total_frames(output);
	int dropped = obs_output_get_frames_dropped(output);
	double droppedPercent = total > 0 ? 100.0 * dropped / total : 0.0;
	int congestion = CongestionLevel(obs_output_get_congestion(output));
	gate.Raise([&](IEngineEventHandler &handler) {
		handler.OnCDNStreamStats(bandwidthKbps, droppedPercent, highResource, congestion);
	});
}
