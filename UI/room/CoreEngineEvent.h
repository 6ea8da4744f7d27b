#pragma once

#include <QGenericArgument>
#include <QObject>

#include <string>

#include <enginekit/IEngineEventHandler.h>
#include <enginekit/LiveEngineUser.h>

#include "EngineEventCatalogue.h"

#define KORVO_POST_DECLARATION_POST(name, n, ...)                                                  \
	void Post##name(KORVO_EVENT_PARAMS##n(KORVO_POST_TYPE_, __VA_ARGS__));
#define KORVO_POST_DECLARATION_ENGINE(name, n, ...)
#define KORVO_POST_DECLARATION_HUB(name, n, ...)
#define KORVO_DECLARE_POST(raise, name, n, ...) KORVO_POST_DECLARATION_##raise(name, n, __VA_ARGS__)

// The hub's engine-facing base and its posting side. Each Post operation hands one named
// event to the hub's slot of that name: on the GUI thread the fan-out has ended when it
// returns; on any other thread it queues the event to the GUI thread and returns at once.
// Posting may happen from any thread. Texts are taken as UTF-8.
class CoreEngineEvent : public QObject, public IEngineEventHandler
{
	Q_OBJECT

public:
	// PostLoginResult, PostRoomStart, ...: one for each event the catalogue marks POST.
	KORVO_ENGINE_EVENTS(KORVO_DECLARE_POST)
	// "OnUpdateListComplete" with the document list's reply as Qt holds it already: a long
	// one is handed on as it is.
	void PostUpdateListReply(int code, const QString &content);

protected:
	CoreEngineEvent();
	~CoreEngineEvent() override;

	// Any thread: hands the event to the hub's fan-out of that name.
	virtual void Raise(const char *event, QGenericArgument a0 = QGenericArgument(),
			   QGenericArgument a1 = QGenericArgument(),
			   QGenericArgument a2 = QGenericArgument(),
			   QGenericArgument a3 = QGenericArgument()) = 0;
};
