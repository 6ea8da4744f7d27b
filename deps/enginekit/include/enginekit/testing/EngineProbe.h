#pragma once

#include <callback/calldata.h>

#include <cstdint>
#include <string>
#include <vector>

// Test seam of the engine: a record of the engine calls made, and events raised as the
// engine's own threads would raise them (the caller's thread stands in for them).
class EngineProbe
{
public:
	// Starts recording calls (names, with arguments in brackets where they matter).
	static void StartRecording();
	static std::vector<std::string> Calls();
	static void ClearCalls();
	static bool WasCalled(const std::string &call);

	// Delivers an RTC output event to the installed output callback, as the output would.
	// False when no callback is installed.
	static bool RaiseOutputEvent(calldata_t *data);
	// Makes LiveCoreEngine::IsActive answer active (1), inactive (0) or follow the output
	// again (-1).
	static void ForceActive(int active);
	// Moves the clock of the participant records' connect states forward.
	static void AdvanceUserClock(int64_t ms);

	// Delivers a speech result to the installed speech callback. False without one.
	static bool EmitSpeechResult(const std::string &text);
};
