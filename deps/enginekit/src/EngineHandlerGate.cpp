/*
 * Counts handler calls in and out under one mutex, so that closing can first take the handler away
 * and then wait for the calls still running.
 */
#include "EngineHandlerGate.h"

namespace
{

// Handler calls running on this thread; Close does not wait for these.
thread_local int callsOnThisThread = 0;

} // namespace

void EngineHandlerGate::Open(IEngineEventHandler *eventHandler)
{
	std::lock_guard<std::mutex> lock(mutex);
	handler = eventHandler;
}

void EngineHandlerGate::Close()
{
	std::unique_lock<std::mutex> lock(mutex);
	handler = nullptr;
	// Subtracting this thread's own calls keeps a handler that closes the gate from waiting for
	// itself.
	idle.wait(lock, [this] { return running <= callsOnThisThread; });
}

bool EngineHandlerGate::IsOpen() const
{
	std::lock_guard<std::mutex> lock(mutex);
	return handler != nullptr;
}

// Any thread.
IEngineEventHandler *EngineHandlerGate::Enter()
{
	std::lock_guard<std::mutex> lock(mutex);
	if (!handler)
		return nullptr;
	++running;
	++callsOnThisThread;
	return handler;
}

void EngineHandlerGate::Leave()
{
	std::lock_guard<std::mutex> lock(mutex);
	--running;
	--callsOnThisThread;
	idle.notify_all();
}
