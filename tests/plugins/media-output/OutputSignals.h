#pragma once

#include <obs.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

// Records the signals of one libobs output ("start", "stopping", "stop" with its code,
// "reconnect", "reconnect_success"), from whichever thread raises them.
class OutputSignals
{
public:
	explicit OutputSignals(obs_output_t *output);
	~OutputSignals();
	OutputSignals(const OutputSignals &) = delete;
	OutputSignals &operator=(const OutputSignals &) = delete;

	// Waits until the signal was raised `count` times in all.
	bool WaitFor(const std::string &name, int timeoutMs, int count = 1);
	int Count(const std::string &name) const;
	// The code of the last "stop"; -100 before any.
	int StopCode() const;
	std::vector<std::string> Names() const;

private:
	static void OnSignal(void *data, calldata_t *params);
	void Add(const std::string &name, calldata_t *params);

	obs_output_t *output;
	mutable std::mutex mutex;
	std::condition_variable changed;
	std::vector<std::string> names;
	int stopCode = -100;
	struct Hook {
		OutputSignals *owner;
		const char *name;
	};
	std::vector<Hook> hooks;
};
