/*
 * Carries the stream output's libobs signals to the program's event handler through the gate. The
 * callbacks receive the gate itself as their parameter, not the EngineOutputEvents object, so the
 * gate must outlive every connection. While the gate is closed, an event is dropped without a
 * trace.
 */
#include "EngineOutputEvents.h"
#include "EngineHandlerGate.h"
#include "enginekit/IEngineEventHandler.h"

namespace
{

// The push connection states that OnRtmpConnectStatus reports.
enum RtmpConnectStatus {
	RtmpPushFailing = 2,
	RtmpPushWorking = 3,
};

EngineHandlerGate &GateOf(void *param)
{
	return *static_cast<EngineHandlerGate *>(param);
}

} // namespace

EngineOutputEvents::EngineOutputEvents(EngineHandlerGate &handlerGate) : gate(handlerGate) {}

void EngineOutputEvents::Connect(obs_output_t *output)
{
	Connection(output, &gate, true);
}

void EngineOutputEvents::Disconnect(obs_output_t *output)
{
	Connection(output, &gate, false);
}

void EngineOutputEvents::Connection(obs_output_t *output, void *param, bool connect)
{
	// One table serves both directions. libobs finds a connection by its signal, callback and
	// parameter together, so disconnecting must pass exactly what connecting passed.
	static const struct {
		const char *signal;
		signal_callback_t callback;
	} slots[] = {
	    {"start", OnStart},
	    {"stopping", OnStopping},
	    {"stop", OnStop},
	    {"reconnect", OnReconnect},
	    {"reconnect_success", OnReconnectSuccess},
	};
	if (!output)
		return;
	signal_handler_t *signals = obs_output_get_signal_handler(output);
	for (const auto &slot : slots) {
		if (connect)
			signal_handler_connect(signals, slot.signal, slot.callback, param);
		else
			signal_handler_disconnect(signals, slot.signal, slot.callback, param);
	}
}

void EngineOutputEvents::OnStart(void *param, calldata_t *)
{
	GateOf(param).Raise([](IEngineEventHandler &h) { h.OnStreamingStart(); });
}

void EngineOutputEvents::OnStopping(void *param, calldata_t *)
{
	GateOf(param).Raise([](IEngineEventHandler &h) { h.OnStreamStoping(); });
}

void EngineOutputEvents::OnStop(void *param, calldata_t *data)
{
	// calldata_int gives 0 when the signal carries no "code", which is also the value of
	// OBS_OUTPUT_SUCCESS.
	int code = static_cast<int>(calldata_int(data, "code"));
	GateOf(param).Raise([code](IEngineEventHandler &h) { h.OnStreamingStop(code); });
}

// libobs sends "reconnect" when the connection was lost and a new attempt is due, so the handler
// hears of a failing push before any final stop.
void EngineOutputEvents::OnReconnect(void *param, calldata_t *)
{
	GateOf(param).Raise([](IEngineEventHandler &h) { h.OnRtmpConnectStatus(RtmpPushFailing); });
}

void EngineOutputEvents::OnReconnectSuccess(void *param, calldata_t *)
{
	GateOf(param).Raise([](IEngineEventHandler &h) { h.OnRtmpConnectStatus(RtmpPushWorking); });
}
