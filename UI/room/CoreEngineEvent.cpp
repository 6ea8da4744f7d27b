/*
 * Expands the event catalogue into the bodies of the Post operations. Each body only builds the
 * arguments and calls the virtual Raise, which decides on thread and delivery.
 */
#include "CoreEngineEvent.h"

#include <QString>

CoreEngineEvent::CoreEngineEvent() = default;
CoreEngineEvent::~CoreEngineEvent() = default;

// The Post operations: each hands its arguments, texts made QStrings, to the hub's slot of
// the event's name.
#define KORVO_POST_DEFINITION_POST(name, n, ...)                                                   \
	void CoreEngineEvent::Post##name(KORVO_EVENT_PARAMS##n(KORVO_POST_TYPE_, __VA_ARGS__))     \
	{                                                                                          \
		Raise(KORVO_EVENT_NAME(name) KORVO_EVENT_ARGS##n(KORVO_POST_ARG_, __VA_ARGS__));   \
	}
#define KORVO_POST_DEFINITION_ENGINE(name, n, ...)
#define KORVO_POST_DEFINITION_HUB(name, n, ...)
// The raise token picks the macro by pasting: POST gives a body, ENGINE and HUB give nothing.
#define KORVO_DEFINE_POST(raise, name, n, ...) KORVO_POST_DEFINITION_##raise(name, n, __VA_ARGS__)

KORVO_ENGINE_EVENTS(KORVO_DEFINE_POST)

void CoreEngineEvent::PostUpdateListReply(int code, const QString &content)
{
	// Q_ARG stores addresses only; both parameters outlive the call.
	Raise(KORVO_EVENT_NAME(UpdateListComplete), Q_ARG(int, code), Q_ARG(QString, content));
}
