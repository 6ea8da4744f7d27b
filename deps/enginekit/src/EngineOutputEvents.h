#pragma once

#include <obs.h>

class EngineHandlerGate;

// The engine's stream output reports through here: its libobs signals become the
// handler's streaming calls, on the thread each signal comes from (the output's own
// threads for "start", "stop" and the reconnection, the stopping caller's for
// "stopping"). The output of the mode is connected here when it is created and
// disconnected before it is released; the recording beside a stream is not.
class EngineOutputEvents
{
public:
	explicit EngineOutputEvents(EngineHandlerGate &gate);
	EngineOutputEvents(const EngineOutputEvents &) = delete;
	EngineOutputEvents &operator=(const EngineOutputEvents &) = delete;

	void Connect(obs_output_t *output);
	void Disconnect(obs_output_t *output);

private:
	static void Connection(obs_output_t *output, void *param, bool connect);

	// Output threads.
	static void OnStart(void *param, calldata_t *data);
	static void OnStopping(void *param, calldata_t *data);
	static void OnStop(void *param, calldata_t *data);
	static void OnReconnect(void *param, calldata_t *data);
	static void OnReconnectSuccess(void *param, calldata_t *data);

	EngineHandlerGate &gate;
};
