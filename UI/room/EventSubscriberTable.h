#pragma once

#include <QHash>
#include <QMutex>
#include <QVector>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QObject;

// The hub's table: event name -> receivers in the order they subscribed. The GUI thread
// changes it while engine threads read it, so every access holds the one mutex. A
// receiver appears once per name; its record is shared by all the names it is in and is
// marked dead when the object is destroyed, so a delivery that copied the list earlier
// skips it.
class EventSubscriberTable
{
public:
	struct Receiver {
		QObject *object;
		bool alive;
	};
	using ReceiverRef = std::shared_ptr<Receiver>;
	using ReceiverList = QVector<ReceiverRef>;

	enum class AddResult { AlreadyThere, Added, AddedFirstName };

	// AddedFirstName: the table did not know the receiver before; the caller should
	// arrange for Forget to be called when it is destroyed.
	AddResult Add(const std::string &name, QObject *receiver);
	void Remove(const std::string &name, QObject *receiver);
	// Drops the receiver from every list and marks it dead (it is being destroyed).
	void Forget(QObject *receiver);

	// Every (name, receiver) pair, by name and then in subscription order.
	std::vector<std::pair<std::string, QObject *>> Entries() const;

	// A copy of the name's list, taken under the lock; empty when the name is unknown.
	// Shares its data with the table until the table changes, so it is cheap.
	ReceiverList Receivers(std::string_view name) const;

	// Runs call(object) under the lock when the receiver is still alive, so the object
	// cannot be destroyed meanwhile. Returns false for a dead receiver.
	template <typename Call>
	bool WithLiveReceiver(const ReceiverRef &receiver, Call &&call) const
	{
		QMutexLocker locker(&mutex);
		if (!receiver->alive)
			return false;
		call(receiver->object);
		return true;
	}

private:
	mutable QMutex mutex;
	std::map<std::string, ReceiverList, std::less<>> lists;
	QHash<QObject *, ReceiverRef> known;
};
