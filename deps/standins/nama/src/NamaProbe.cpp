/*
 * Lets a test read and steer the engine's state from outside. Each function holds the same mutex
 * as the engine calls and returns its result by value, so the copy is finished before the lock is
 * released and later calls cannot change it.
 */
#include "NamaProbe.h"
#include "NamaState.h"

namespace
{

using Lock = std::lock_guard<std::mutex>;

} // namespace

std::vector<NamaCall> NamaProbeCalls()
{
	NamaState &state = NamaState::Instance();
	Lock lock(state.mutex);
	return state.calls.Calls();
}

int NamaProbeRenderCount()
{
	NamaState &state = NamaState::Instance();
	Lock lock(state.mutex);
	return state.calls.RenderCount();
}

NamaRender NamaProbeLastRender()
{
	NamaState &state = NamaState::Instance();
	Lock lock(state.mutex);
	return state.calls.LastRender();
}

void NamaProbeClear()
{
	NamaState &state = NamaState::Instance();
	Lock lock(state.mutex);
	// Also lifts forced failures, but leaves items, renderers and set-up alone.
	state.calls.Clear();
}

void NamaProbeFailCall(const std::string &name, bool fail)
{
	NamaState &state = NamaState::Instance();
	Lock lock(state.mutex);
	state.calls.SetFailure(name, fail);
}

bool NamaProbeIsSetUp()
{
	NamaState &state = NamaState::Instance();
	Lock lock(state.mutex);
	return state.setUp;
}

int NamaProbeItemCount()
{
	NamaState &state = NamaState::Instance();
	Lock lock(state.mutex);
	return int(state.items.size());
}

std::string NamaProbeLogPath()
{
	NamaState &state = NamaState::Instance();
	Lock lock(state.mutex);
	// The log keeps its path after closing, hence the check.
	return state.logFile.IsOpen() ? state.logFile.Path() : std::string();
}
