/*
 * Keeps two views of the subscriptions under one mutex: the receivers of each name, and one shared
 * record per object. Add fills both and Forget clears both. Remove changes only the name's list,
 * so a receiver stays known after its last name is gone and a later Add does not report it as new.
 */
#include "EventSubscriberTable.h"

#include <QMutexLocker>

namespace
{

int IndexOf(const EventSubscriberTable::ReceiverList &list, const QObject *object)
{
	for (int i = 0; i < list.size(); ++i) {
		if (list[i]->object == object)
			return i;
	}
	return -1;
}

} // namespace

EventSubscriberTable::AddResult EventSubscriberTable::Add(const std::string &name,
							  QObject *receiver)
{
	QMutexLocker locker(&mutex);
	ReceiverList &list = lists[name];
	if (IndexOf(list, receiver) >= 0)
		return AddResult::AlreadyThere;

	// The brackets insert a null record for an unknown receiver, which marks it as new.
	ReceiverRef &record = known[receiver];
	const bool firstName = !record;
	if (firstName)
		record = std::make_shared<Receiver>(Receiver{receiver, true});
	list.append(record);
	return firstName ? AddResult::AddedFirstName : AddResult::Added;
}

void EventSubscriberTable::Remove(const std::string &name, QObject *receiver)
{
	QMutexLocker locker(&mutex);
	auto entry = lists.find(name);
	if (entry == lists.end())
		return;
	// The entry stays even when its list becomes empty.
	const int index = IndexOf(entry->second, receiver);
	if (index >= 0)
		entry->second.remove(index);
}

void EventSubscriberTable::Forget(QObject *receiver)
{
	QMutexLocker locker(&mutex);
	const ReceiverRef record = known.take(receiver);
	if (!record)
		return;
	// Lists copied out earlier share this record, so they see the change.
	record->alive = false;
	for (auto &entry : lists) {
		// One removal per list is enough, as Add refuses duplicates.
		const int index = IndexOf(entry.second, receiver);
		if (index >= 0)
			entry.second.remove(index);
	}
}

std::vector<std::pair<std::string, QObject *>> EventSubscriberTable::Entries() const
{
	QMutexLocker locker(&mutex);
	std::vector<std::pair<std::string, QObject *>> entries;
	for (const auto &entry : lists)
		for (const ReceiverRef &receiver : entry.second)
			entries.emplace_back(entry.first, receiver->object);
	return entries;
}

EventSubscriberTable::ReceiverList EventSubscriberTable::Receivers(std::string_view name) const
{
	QMutexLocker locker(&mutex);
	auto entry = lists.find(name);
	return entry == lists.end() ? ReceiverList() : entry->second;
}
