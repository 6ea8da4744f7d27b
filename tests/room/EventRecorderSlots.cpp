// The recorder's slots, one per catalogue event, each recording its call.
#include "EventRecorder.h"

#define KORVO_RECORD_EVENT(raise, name, n, ...)                                                    \
	void EventRecorder::On##name(KORVO_EVENT_PARAMS##n(KORVO_SLOT_TYPE_, __VA_ARGS__))         \
	{                                                                                          \
		Record(KORVO_EVENT_NAME(name) KORVO_EVENT_NAMES##n(__VA_ARGS__));                  \
	}

KORVO_ENGINE_EVENTS(KORVO_RECORD_EVENT)
