#pragma once

#include <RtcOutputContract.h>

#include <obs.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// One "InteractEngineCallback" call as the engine would read it, with the sizes of what
// the output stored.
struct RtcEvent {
	int64_t code = -1;
	bool hasUid = false;
	std::string uid;
	size_t uidSize = 0;   // stored bytes, terminator included
	size_t paramSize = 0; // 0 when there is no "param"
	int64_t param = 0;    // the bool or the int64
	std::chrono::steady_clock::time_point at;
};

// Adds "InteractEngineCallback" to an output's handler and records every call. It must
// outlive the output it listens to.
class InteractEventRecorder
{
public:
	void Attach(obs_output_t *output);

	std::vector<RtcEvent> Events() const;
	std::vector<RtcEvent> Events(InteractEvent code) const;
	// The params of the events of one code, for one user or (uid empty) for any.
	std::vector<int64_t> Params(InteractEvent code, const std::string &uid = {}) const;
	// Waits until at least count events of the code arrived.
	bool WaitFor(InteractEvent code, int count = 1, int timeoutMs = 5000) const;
	bool WaitUntil(const std::function<bool(const std::vector<RtcEvent> &)> &condition,
		       int timeoutMs = 5000) const;
	void Clear();

private:
	static void Proc(void *param, calldata_t *data);

	mutable std::mutex mutex;
	mutable std::condition_variable changed;
	std::vector<RtcEvent> events;
};

// The output's "start" and "stop" signals (with the stop code and the last error that came
// with it).
class OutputSignals
{
public:
	explicit OutputSignals(obs_output_t *output);
	~OutputSignals();

	int Starts() const;
	std::vector<long long> StopCodes() const;
	std::vector<std::string> StopErrors() const;
	bool WaitForStart(int timeoutMs = 5000) const;
	bool WaitForStop(int timeoutMs = 5000) const;

private:
	static void OnStart(void *param, calldata_t *data);
	static void OnStop(void *param, calldata_t *data);

	obs_output_t *output;
	mutable std::mutex mutex;
	mutable std::condition_variable changed;
	int starts = 0;
	std::vector<long long> stops;
	std::vector<std::string> stopErrors;
};

// A source of one colour over the whole canvas, or a left-to-right ramp of it, registered
// as "rtc_test_solid" (settings: "color" 0xAABBGGRR, "ramp" bool).
void RegisterSolidTestSource();
obs_source_t *CreateSolidTestSource(uint32_t abgr, bool ramp);

// Polls condition every 10 ms.
bool WaitUntil(const std::function<bool()> &condition, int timeoutMs = 5000);

// BT.709 limited range, as the media core converts its canvas.
void RgbToYuv709(int r, int g, int b, int *y, int *u, int *v);
