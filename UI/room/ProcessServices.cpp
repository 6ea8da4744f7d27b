#include "ProcessServices.h"
#include "EngineEventObserve.h"
#include "RoomManager.h"

#include <enginekit/LiveCoreEngine.h>

#include <obs.h>

namespace
{

bool running = false;

} // namespace

namespace ProcessServices
{

void Start()
{
	if (running)
		return;
	running = true;
	EngineEventObserve::Create();
	// The engine object is the engine library's and stays; what is made and released here
	// is its use by this run, which ends with CloseEngine.
	LiveCoreEngine::GetEngine();
	blog(LOG_INFO, "[services]: engine created");
	RoomManager::CreateInstance();
}

void Stop()
{
	if (!running)
		return;
	running = false;
	// The room client's end closes the engine's outputs and sends the run's log; then the
	// engine lets go of the hub, which goes last.
	RoomManager::DestroyInstance();
	LiveCoreEngine::GetEngine()->CloseEngine();
	blog(LOG_INFO, "[services]: engine released");
	EngineEventObserve::Release();
}

bool IsRunning()
{
	return running;
}

} // namespace ProcessServices
