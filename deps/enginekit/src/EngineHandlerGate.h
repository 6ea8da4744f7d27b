#pragma once

#include <condition_variable>
#include <mutex>

class IEngineEventHandler;

// The one door through which the engine calls the program's event handler, from any
// thread. Close shuts it and returns once no call runs on another thread, so no call
// reaches the handler after Close. A handler call that closes the engine on its own
// thread is not waited for.
class EngineHandlerGate
{
public:
	void Open(IEngineEventHandler *handler);
	void Close();
	bool IsOpen() const;

	// Runs call(handler) unless the gate is closed; false when it is.
	template <typename Call> bool Raise(Call &&call)
	{
		IEngineEventHandler *target = Enter();
		if (!target)
			return false;
		call(*target);
		Leave();
		return true;
	}

private:
	IEngineEventHandler *Enter();
	void Leave();

	mutable std::mutex mutex;
	std::condition_variable idle;
	IEngineEventHandler *handler = nullptr;
	// Handler calls running now, on every thread.
	int running = 0;
};
