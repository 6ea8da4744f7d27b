/*
 * Resolves an event to a receiver class's slot and remembers the result, misses included.
 */
#include "EventSlotCache.h"

#include <QVarLengthArray>

#include <cstring>

QMetaMethod EventSlotCache::Find(const QMetaObject *meta, const char *event, QGenericArgument a0,
				 QGenericArgument a1, QGenericArgument a2, QGenericArgument a3)
{
	const Key key{meta, event};
	auto found = methods.constFind(key);
	// The key compares the name's address, so the text is checked too; another name at that
	// address is looked up afresh.
	if (found != methods.constEnd() && std::strcmp(found->event.constData(), event) == 0)
		return found->index >= 0 ? meta->method(found->index) : QMetaMethod();

	// "Event(Type0,Type1)" from the arguments given, as invokeMethod builds it.
	QByteArray signature(event);
	signature += '(';
	bool first = true;
	for (const QGenericArgument &argument : {a0, a1, a2, a3}) {
		// A defaulted argument has no name and ends the list.
		if (!argument.name() || !*argument.name())
			break;
		if (!first)
			signature += ',';
		signature += argument.name();
		first = false;
	}
	signature += ')';
	int index = meta->indexOfMethod(signature.constData());
	// Normalising turns "unsigned int" into "uint", the form Qt stores.
	if (index < 0)
		index = meta->indexOfMethod(QMetaObject::normalizedSignature(signature).constData());
	methods.insert(key, Entry{QByteArray(event), index});
	return index >= 0 ? meta->method(index) : QMetaMethod();
}
