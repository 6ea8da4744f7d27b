#pragma once

#include <QGenericArgument>
#include <QHash>
#include <QMetaMethod>

// The slot that QMetaObject::invokeMethod finds by the event's name and its arguments' type
// names, looked up once per receiver class and event instead of on every delivery, where
// building the signature and searching the class's methods cost as much as the call. An
// event's argument types are fixed by the catalogue. The hub's thread only.
class EventSlotCache
{
public:
	// An invalid method when the class has no such slot.
	QMetaMethod Find(const QMetaObject *meta, const char *event, QGenericArgument a0,
			 QGenericArgument a1, QGenericArgument a2, QGenericArgument a3);

private:
	struct Key {
		const QMetaObject *meta;
		const char *event;
		bool operator==(const Key &other) const
		{
			return meta == other.meta && event == other.event;
		}
	};
	friend uint qHash(const Key &key, uint seed)
	{
		return qHash(quintptr(key.meta), seed) ^ qHash(quintptr(key.event), seed);
	}
	struct Entry {
		// The name the method was found for: a key's text is checked, not trusted.
		QByteArray event;
		int index;
	};

	QHash<Key, Entry> methods;
};
