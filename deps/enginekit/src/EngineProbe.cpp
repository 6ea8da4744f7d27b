/*
 * Reaches into the engine singleton for tests: it reads the log of engine calls, feeds in output,
 * speech and handler events, and sets inner state directly. Events for the handler take the same
 * gate as the engine's own, so they are refused while it is closed.
 */
#include "enginekit/testing/EngineProbe.h"
#include "enginekit/LiveCoreEngine.h"
#include "enginekit/LiveEngineUser.h"
#include "EngineCallLog.h"
#include "EngineHandlerGate.h"
#include "EngineProfile.h"
#include "EngineStreamOutput.h"
#include "LiveUserClock.h"

#include <thread>

void EngineProbe::StartRecording()
{
	StartEngineCallLog();
}

std::vector<std::string> EngineProbe::Calls()
{
	return EngineCallLogCopy();
}

void EngineProbe::ClearCalls()
{
	ClearEngineCallLog();
}

bool EngineProbe::WasCalled(const std::string &call)
{
	for (const std::string &entry : EngineCallLogCopy()) {
		// Matches a bare name or one followed by its arguments: "Stop" finds "Stop" and "Stop(1)",
		// but not "StopAll()".
		if (entry == call || entry.compare(0, call.size() + 1, call + "(") == 0)
			return true;
	}
	return false;
}

bool EngineProbe::RaiseOutputEvent(calldata_t *data)
{
	return LiveCoreEngine::GetEngine()->DeliverOutputEvent(data);
}

bool EngineProbe::EmitSpeechResult(const std::string &text)
{
	calldata_t data;
	calldata_init(&data);
	calldata_set_string(&data, "result", text.c_str());
	// The text lives in data, which is freed right after, so a receiver must not keep the pointer.
	bool delivered = LiveCoreEngine::GetEngine()->DeliverSpeechResult(&data);
	calldata_free(&data);
	return delivered;
}

void EngineProbe::ForceActive(int active)
{
	LiveCoreEngine::GetEngine()->forcedActive.store(active);
}

void EngineProbe::AdvanceUserClock(int64_t ms)
{
	AdvanceLiveUserClock(ms);
}

bool EngineProbe::RaiseEvent(const std::function<void(IEngineEventHandler &)> &call,
			     RaiseThread thread)
{
	EngineHandlerGate &gate = *LiveCoreEngine::GetEngine()->gate;
	if (thread == RaiseThread::Caller)
		return gate.Raise(call);
	bool raised = false;
	// The join makes raised safe to read and means the event is over on return. The calling thread
	// is blocked meanwhile, so a handler that waits for it would never finish.
	std::thread own([&] { raised = gate.Raise(call); });
	own.join();
	return raised;
}

bool EngineProbe::StartWithoutVideo(IEngineEventHandler *handler, const EngineInitParams &params)
{
	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
	// The profile must be open before defaults can be set in it, and the gate opens last, so no
	// event reaches the handler before both are done. When the profile fails to open, the gate is
	// left as it was.
	if (!engine->OpenProfile(params.profileName))
		return false;
	engine->startParams = params;
	SetEngineProfileDefaults(engine->profile, params);
	engine->gate->Open(handler);
	return true;
}

obs_output *EngineProbe::Output()
{
	return LiveCoreEngine::GetEngine()->streams->Output();
}

void EngineProbe::SetStreamReconnect(int retries, int delaySec)
{
	LiveCoreEngine::GetEngine()->streams->SetReconnectBudget(retries, delaySec);
}

void EngineProbe::LoadModules(bool load)
{
	LiveCoreEngine::GetEngine()->loadModules = load;
}

void EngineProbe::SetUserRole(LiveEngineUser &user, int role)
{
	user.role = role;
}
