#pragma once

#include <callback/calldata.h>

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
	// Delivers a speech result to the installed speech callback. False without one.
	static bool EmitSpeechResult(const std::string &text);
};
