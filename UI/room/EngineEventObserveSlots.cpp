// The hub's 71 event slots, expanded from the catalogue. Each only fans its event out; the
// engine operations first move to the hub's (GUI) thread when the engine calls them elsewhere.
#include "EngineEventObserve.h"

#define KORVO_HUB_DEFINITION_ENGINE(name, n, ...)                                                  \
	void EngineEventObserve::On##name(KORVO_EVENT_PARAMS##n(KORVO_SLOT_TYPE_, __VA_ARGS__))    \
	{                                                                                          \
		if (QueueToHubThread(KORVO_EVENT_NAME(name)                                        \
					 KORVO_EVENT_ARGS##n(KORVO_SLOT_ARG_, __VA_ARGS__)))       \
			return;                                                                    \
		Deliver(KORVO_EVENT_NAME(name) KORVO_EVENT_ARGS##n(KORVO_SLOT_ARG_, __VA_ARGS__)); \
	}
#define KORVO_HUB_DEFINITION_POST(name, n, ...)                                                    \
	void EngineEventObserve::On##name(KORVO_EVENT_PARAMS##n(KORVO_SLOT_TYPE_, __VA_ARGS__))    \
	{                                                                                          \
		Deliver(KORVO_EVENT_NAME(name) KORVO_EVENT_ARGS##n(KORVO_SLOT_ARG_, __VA_ARGS__)); \
	}
#define KORVO_HUB_DEFINITION_HUB KORVO_HUB_DEFINITION_POST
#define KORVO_DEFINE_HUB_SLOT(raise, name, n, ...)                                                 \
	KORVO_HUB_DEFINITION_##raise(name, n, __VA_ARGS__)

KORVO_ENGINE_EVENTS(KORVO_DEFINE_HUB_SLOT)
