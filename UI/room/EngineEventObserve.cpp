#include "EngineEventObserve.h"

#include <QMetaMethod>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include <obs.h>

#include <cstring>
#include <map>

namespace
{

EngineEventObserve *instance = nullptr;
// Set by Release: from then on the hub is not made again on demand.
bool released = false;

// These reach their receivers through the event loop even on the hub's own thread.
bool AlwaysQueued(const char *event)
{
	return std::strcmp(event, "OnAddDocument") == 0 || std::strcmp(event, "OnRoomExit") == 0;
}

} // namespace

EngineEventObserve *EngineEventObserve::Instance()
{
	if (!instance && released) {
		blog(LOG_ERROR, "[services]: the event hub was asked for after its release");
		return nullptr;
	}
	return instance ? instance : Create();
}

EngineEventObserve *EngineEventObserve::Create()
{
	if (!instance) {
		instance = new EngineEventObserve();
		released = false;
		blog(LOG_INFO, "[services]: event hub created");
	}
	return instance;
}

void EngineEventObserve::Release()
{
	EngineEventObserve *hub = instance;
	instance = nullptr;
	if (!hub)
		return;
	released = true;
	blog(LOG_INFO, "[services]: event hub released");
	// A slot may end the hub while the hub is still walking its receivers (the main
	// window's last close step); then it goes once control is back in the event loop.
	if (hub && hub->deliveryDepth > 0)
		hub->deleteLater();
	else
		delete hub;
}

EngineEventObserve::EngineEventObserve()
{
	// Queued calls carry these types; registering here keeps an early event from being
	// refused even before the main window registers them.
	RegisterEngineMetaTypes();
}

EngineEventObserve::~EngineEventObserve() = default;

QByteArray EngineEventObserve::EventSignature(const std::string &name)
{
	// The hub declares one slot per catalogue event, with the types receivers declare.
	static const std::map<std::string, QByteArray, std::less<>> signatures = [] {
		std::map<std::string, QByteArray, std::less<>> map;
		const QMetaObject &meta = staticMetaObject;
		for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
			const QMetaMethod method = meta.method(i);
			if (method.methodType() == QMetaMethod::Slot)
				map[method.name().toStdString()] = method.methodSignature();
		}
		return map;
	}();
	auto found = signatures.find(name);
	return found == signatures.end() ? QByteArray() : found->second;
}

bool EngineEventObserve::CanReceive(const QObject *receiver, const std::string &name)
{
	const QByteArray signature = EventSignature(name);
	return receiver && !signature.isEmpty() &&
	       receiver->metaObject()->indexOfMethod(signature.constData()) >= 0;
}

std::vector<std::pair<std::string, QObject *>> EngineEventObserve::Subscriptions() const
{
	return table.Entries();
}

void EngineEventObserve::Subscribe(const std::string &name, QObject *receiver)
{
	if (!receiver)
		return;
	// The event is delivered by name: a name that is no event, or a receiver without the
	// slot of its signature, would hear nothing. Said once, at the subscription.
	if (!CanReceive(receiver, name)) {
		const QByteArray signature = EventSignature(name);
		blog(LOG_ERROR, "[hub]: %s has no slot %s; it will not hear the event",
		     receiver->metaObject()->className(),
		     signature.isEmpty() ? (name + " (no such event)").c_str()
					 : signature.constData());
	}
	if (table.Add(name, receiver) != EventSubscriberTable::AddResult::AddedFirstName)
		return;
	// Runs on the destroying thread; the connection ends with the hub.
	connect(
	    receiver, &QObject::destroyed, this, [this](QObject *object) { table.Forget(object); },
	    Qt::DirectConnection);
}

void EngineEventObserve::SubscribeEvents(QObject *receiver,
					 std::initializer_list<const char *> names)
{
	if (EngineEventObserve *hub = Instance()) {
		for (const char *name : names)
			hub->Subscribe(name, receiver);
	}
}

void EngineEventObserve::Unsubscribe(const std::string &name, QObject *receiver)
{
	table.Remove(name, receiver);
}

bool EngineEventObserve::QueueToHubThread(const char *event, QGenericArgument a0,
					  QGenericArgument a1, QGenericArgument a2,
					  QGenericArgument a3)
{
	if (QThread::currentThread() == thread())
		return false;
	// The queued call copies the arguments, so handles stay referenced until it has run.
	// By name: the event names one of the hub's own slots (all from EngineEvents.def).
	QMetaObject::invokeMethod(this, event, Qt::QueuedConnection, a0, a1, a2, a3);
	return true;
}

void EngineEventObserve::Raise(const char *event, QGenericArgument a0, QGenericArgument a1,
			       QGenericArgument a2, QGenericArgument a3)
{
	// Same effect as invoking the hub's slot with the automatic connection, without a
	// second look-up by name on the GUI thread.
	if (QueueToHubThread(event, a0, a1, a2, a3))
		return;
	Deliver(event, a0, a1, a2, a3);
}

void EngineEventObserve::CallSlot(QObject *receiver, Qt::ConnectionType type, const char *event,
				  QGenericArgument a0, QGenericArgument a1, QGenericArgument a2,
				  QGenericArgument a3)
{
	const QMetaMethod slot = slotCache.Find(receiver->metaObject(), event, a0, a1, a2, a3);
	if (slot.isValid())
		slot.invoke(receiver, type, a0, a1, a2, a3);
	else // By name: a slot the cache cannot match, left to Qt's own look-up.
		QMetaObject::invokeMethod(receiver, event, type, a0, a1, a2, a3);
}

void EngineEventObserve::Deliver(const char *event, QGenericArgument a0, QGenericArgument a1,
				 QGenericArgument a2, QGenericArgument a3)
{
	// A copy, so slots may subscribe and unsubscribe while it is walked.
	const EventSubscriberTable::ReceiverList receivers = table.Receivers(event);
	if (receivers.isEmpty())
		return;

	const bool queued = AlwaysQueued(event);
	QThread *const current = QThread::currentThread();
	// A released hub is deleted later; an event loop nested in a slot can get there
	// before this delivery is over, and then the rest of it is left alone.
	const QPointer<EngineEventObserve> alive(this);
	++deliveryDepth;
	for (const EventSubscriberTable::ReceiverRef &receiver : receivers) {
		QObject *directTarget = nullptr;
		// A queued call is posted under the table lock: the destruction of a receiver
		// that lives elsewhere waits for it, and Qt drops the posted call with the object.
		table.WithLiveReceiver(receiver, [&](QObject *object) {
			if (!queued && object->thread() == current)
				directTarget = object;
			else // By name: receivers are any QObjects (Subscribe checks the slot).
				CallSlot(object, Qt::QueuedConnection, event, a0, a1, a2, a3);
		});
		// Outside the lock: the slot may subscribe, unsubscribe or destroy receivers.
		// Only this thread can destroy an object that lives here, so it is still there.
		if (directTarget) {
			// By name: receivers are any QObjects (Subscribe checks the slot).
			CallSlot(directTarget, Qt::DirectConnection, event, a0, a1, a2, a3);
			if (!alive)
				return;
		}
	}
	--deliveryDepth;
}
