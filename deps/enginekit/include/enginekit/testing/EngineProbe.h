#pragma once

#include <callback/calldata.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class IEngineEventHandler;
struct EngineInitParams;
struct obs_output;
class LiveEngineUser;

// Test seam of the engine: a record of the engine calls made, and events raised as the
// engine's own threads would raise them.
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
	// Makes LiveCoreEngine::IsActive and StreamingActive answer active (1), inactive (0)
	// or follow the outputs again (-1).
	static void ForceActive(int active);
	// Gives a record a role number that no user type of the service maps to (3, 5, 6),
	// for code that must treat every role number.
	static void SetUserRole(LiveEngineUser &user, int role);
	// Moves the clock of the participant records' connect states forward.
	static void AdvanceUserClock(int64_t ms);
	// Delivers a speech result to the installed speech callback. False without one.
	static bool EmitSpeechResult(const std::string &text);

	// Where a raised handler call runs: on the caller's thread, or on a thread of its own
	// (joined before RaiseEvent returns), as the engine's signal and output threads do.
	enum class RaiseThread { Caller, Own };
	// Calls the engine's event handler through the engine, so only while it reports to
	// one (between InitEngine and CloseEngine). False when it does not.
	static bool RaiseEvent(const std::function<void(IEngineEventHandler &)> &call,
			       RaiseThread thread = RaiseThread::Caller);
	// Starts the engine without libobs: the profile with its defaults, and the handler,
	// but no video, audio, modules or scenes. CloseEngine ends it as usual.
	static bool StartWithoutVideo(IEngineEventHandler *handler, const EngineInitParams &params);
	// The output that ResetOutput made for the current mode, or null; borrowed.
	static obs_output *Output();
	// The reconnect budget of the next CDN streams: retries and the first delay in
	// seconds; negative values leave the output's own.
	static void SetStreamReconnect(int retries, int delaySec);
	// Whether InitEngine loads our libobs modules (on by default); off starts the engine
	// as on a machine where they are missing.
	static void LoadModules(bool load);
};
