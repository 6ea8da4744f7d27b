#pragma once

#include <QGenericArgument>

#include <string>

#include "CoreEngineEvent.h"
#include "EngineMetaTypes.h"
#include "EventSlotCache.h"
#include "EventSubscriberTable.h"

// The hub's slot of one event; the engine's operations override IEngineEventHandler's.
#define KORVO_HUB_OVERRIDE_ENGINE override
#define KORVO_HUB_OVERRIDE_POST
#define KORVO_HUB_OVERRIDE_HUB
#define KORVO_HUB_EVENT_SLOT(raise, name, n, ...)                                                  \
	void On##name(KORVO_EVENT_PARAMS##n(KORVO_SLOT_TYPE_, __VA_ARGS__))                        \
	    KORVO_HUB_OVERRIDE_##raise;

// The process-wide event hub. Widgets subscribe by event name; every event reaches the
// subscribers of its name, in subscription order, through their slot of the same name.
// Receivers on the fan-out's thread are called directly, others get a queued call;
// "OnAddDocument" and "OnRoomExit" are always queued. Instance, Release, Subscribe and
// Unsubscribe are for the GUI thread, where the hub lives. Events posted or raised by the
// engine on another thread are queued to the hub and fanned out on the GUI thread, so no
// receiver code runs on the raising thread and no receiver is touched there.
class EngineEventObserve : public CoreEngineEvent
{
	Q_OBJECT

public:
	static EngineEventObserve *Instance();
	static void Release();

	void Subscribe(const std::string &name, QObject *receiver);
	void Unsubscribe(const std::string &name, QObject *receiver);

private:
	EngineEventObserve();
	~EngineEventObserve() override;

	// Engine threads: queues the named slot of the hub to the hub's thread and returns
	// true; on the hub's thread returns false and does nothing.
	bool QueueToHubThread(const char *event, QGenericArgument a0 = QGenericArgument(),
			      QGenericArgument a1 = QGenericArgument(),
			      QGenericArgument a2 = QGenericArgument(),
			      QGenericArgument a3 = QGenericArgument());
	// Posting: on the hub's thread the fan-out runs at once, elsewhere it is queued.
	void Raise(const char *event, QGenericArgument a0, QGenericArgument a1, QGenericArgument a2,
		   QGenericArgument a3) override;
	// The hub's thread: the receiver's slot of the event called with the connection type;
	// a receiver without it gets the by-name call, which tells so in the log.
	void CallSlot(QObject *receiver, Qt::ConnectionType type, const char *event,
		      QGenericArgument a0, QGenericArgument a1, QGenericArgument a2,
		      QGenericArgument a3);
	// The hub's thread: the fan-out of one event to its receivers.
	void Deliver(const char *event, QGenericArgument a0 = QGenericArgument(),
		     QGenericArgument a1 = QGenericArgument(),
		     QGenericArgument a2 = QGenericArgument(),
		     QGenericArgument a3 = QGenericArgument());

	EventSubscriberTable table;
	EventSlotCache slotCache;
	// Fan-outs running on the hub's thread; a release during one defers the deletion.
	int deliveryDepth = 0;

private slots:
	// The catalogue's 70 events, in its order (EngineEvents.def): each only fans its event
	// out; the engine's operations first move to the hub's thread.
	KORVO_ENGINE_EVENTS(KORVO_HUB_EVENT_SLOT)
};
