#pragma once

#include <QByteArray>
#include <QGenericArgument>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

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
// "OnAddDocument" and "OnRoomExit" are always queued. A receiver that is destroyed leaves
// every list by itself. Create, Instance, Release, Subscribe and Unsubscribe are for the
// GUI thread, where the hub lives; the process's services own it (ProcessServices.h), and
// once released it is not made again on demand. Events posted or raised by the
// engine on another thread are queued to the hub and fanned out on the GUI thread, so no
// receiver code runs on the raising thread and no receiver is touched there.
class EngineEventObserve : public CoreEngineEvent
{
	Q_OBJECT

public:
	// The hub; made on the first call until it has been released once. After Release it
	// is null (a logged programming error) until Create makes a new one.
	static EngineEventObserve *Instance();
	// The owner's calls: makes the hub when there is none, and deletes it.
	static EngineEventObserve *Create();
	static void Release();

	void Subscribe(const std::string &name, QObject *receiver);
	void Unsubscribe(const std::string &name, QObject *receiver);
	// A receiver's subscription to each of the names, when it is built; nothing once the
	// hub is gone. The receiver leaves the lists by itself when it is destroyed.
	static void SubscribeEvents(QObject *receiver, std::initializer_list<const char *> names);

	// The normalised signature a receiver's slot of the event has ("OnRoomStart(bool,
	// qlonglong)"); empty for a name that is no event.
	static QByteArray EventSignature(const std::string &name);
	// Whether the receiver has the event's slot, so that the delivery by name finds it.
	static bool CanReceive(const QObject *receiver, const std::string &name);
	// Every (event, receiver) pair subscribed, in the table's order.
	std::vector<std::pair<std::string, QObject *>> Subscriptions() const;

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
	// The catalogue's 71 events, in its order (EngineEvents.def): each only fans its event
	// out; the engine's operations first move to the hub's thread.
	KORVO_ENGINE_EVENTS(KORVO_HUB_EVENT_SLOT)
};
