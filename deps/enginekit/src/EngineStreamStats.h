#pragma once

#include <obs.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class EngineHandlerGate;

// The engine's statistics thread: while the stream output is live it raises
// OnCDNStreamStats every two seconds with the bandwidth, the share of dropped frames, the
// media core's lag and the output's congestion. Nothing is raised outside a live stream
// or after Stop returned.
class EngineStreamStats
{
public:
	explicit EngineStreamStats(EngineHandlerGate &gate);
	~EngineStreamStats();
	EngineStreamStats(const EngineStreamStats &) = delete;
	EngineStreamStats &operator=(const EngineStreamStats &) = delete;

	// GUI thread: watches the output (borrowed until Stop) on a thread of its own.
	void Start(obs_output_t *output);
	// GUI thread: ends and joins the thread.
	void Stop();
	// The output's threads: its "start" and "stop". A report in progress ends first.
	void SetLive(bool live);

	// The icon level of a congestion (0 none .. 1 full): 1 good, 2 fair, 3 poor, 0 bad.
	static int CongestionLevel(float congestion);

	static constexpr int intervalMs = 2000;

private:
	struct Sample {
		uint64_t bytes = 0;
		uint32_t laggedFrames = 0;
		uint32_t renderedFrames = 0;
		uint64_t timeNs = 0;
	};
	static Sample TakeSample(obs_output_t *output);

	// The statistics thread.
	void Run();
	void Report();

	EngineHandlerGate &gate;
	std::thread worker;
	// Guards everything below; held while a report is raised.
	std::mutex mutex;
	std::condition_variable wake;
	obs_output_t *output = nullptr;
	bool stopping = false;
	bool live = false;
	Sample last;
};
