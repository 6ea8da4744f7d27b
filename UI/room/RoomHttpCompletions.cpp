/*
 * Carries the results of finished HTTP requests over to the room client. A completion names the
 * RoomManager slot that wants the result, and QueueResult hands CallLater a closure that calls it.
 * The module list is parsed before it is queued, PostHttpResult takes its slot from a heap record,
 * and the live-status end is only logged.
 */
#include "RoomHttpCompletions.h"
#include "InteractionsManager.h"
#include "RoomManager.h"
#include "ThreadCalls.h"

#include <QString>

#include <obs.h>

#include <cstring>

// All of these run on HTTP worker threads.

namespace
{

// user must have been a RoomManager pointer when it became void*, as static_cast checks nothing.
// The closure owns a QString copy, because text refers to a parameter of the completion, which may
// be gone when the slot runs.
void QueueResult(void *user, RoomResultSlot slot, bool ok, const std::string &text)
{
	auto *room = static_cast<RoomManager *>(user);
	const QString result = QString::fromStdString(text);
	CallLater(room, [room, slot, ok, result] { (room->*slot)(ok, result); });
}

} // namespace

RoomResultSlot RtcTokenResultSlot(const char *name)
{
	if (name && std::strcmp(name, "OnRTCTokenComplete") == 0)
		return &RoomManager::OnRTCTokenComplete;
	if (name && std::strcmp(name, "OnUpdateRTCToken") == 0)
		return &RoomManager::OnUpdateRTCToken;
	return nullptr;
}

void LoginCompletion(bool ok, std::string text, void *user)
{
	QueueResult(user, &RoomManager::OnLoginResult, ok, text);
}

void UsersListCompletion(bool ok, std::string text, void *user)
{
	QueueResult(user, &RoomManager::OnUsersListComplete, ok, text);
}

void StreamQueryCompletion(bool ok, std::string text, void *user)
{
	QueueResult(user, &RoomManager::OnQueryStreamComplete, ok, text);
}

void DocStatusCompletion(bool ok, std::string text, void *user)
{
	QueueResult(user, &RoomManager::OnQueryDocStatusComplete, ok, text);
}

void NotifyStreamCompletion(bool ok, std::string text, void *user)
{
	QueueResult(user, &RoomManager::OnNotifyStreamComplete, ok, text);
}

void ConnectListCompletion(bool ok, std::string text, void *user)
{
	QueueResult(user, &RoomManager::OnConnectListComplete, ok, text);
}

void SearchUserCompletion(bool ok, std::string text, void *user)
{
	QueueResult(user, &RoomManager::OnSearchUserComplete, ok, text);
}

void ResetAccessCompletion(bool ok, std::string text, void *user)
{
	QueueResult(user, &RoomManager::OnResetAccessComplete, ok, text);
}

void SocketTokenCompletion(bool ok, std::string text, void *user)
{
	QueueResult(user, &RoomManager::OnSocketTokenComlete, ok, text);
}

void ModuleListCompletion(bool ok, std::string text, void *user)
{
	// Parsed here: a long list holds up no window. A reply that is no usable list was
	// logged by the parser and changes nothing.
	auto modules = std::make_shared<InteractionModuleList>();
	// Only a successful reply is parsed. A failed request skips the parser and still reaches the
	// slot, with an empty list and its text as the problem.
	if (ok && !InteractionsManager::ParseModuleList(text, *modules))
		return;
	auto *room = static_cast<RoomManager *>(user);
	const QString problem = ok ? QString() : QString::fromStdString(text);
	CallLater(room, [room, ok, modules, problem] {
		room->OnRequestInteractionsModuleListComplete(ok, modules, problem);
	});
}

void LiveStatusEndCompletion(bool ok, std::string text, void *user)
{
	blog(LOG_INFO, "NotifyStreamEnd:success:%d, result=%s", ok ? 1 : 0, text.c_str());
}

void PostHttpResult(bool ok, std::string text, void *user)
{
	auto *record = static_cast<PostHttpResultRecord *>(user);
	const RoomResultSlot slot = record->slot;
	RoomManager *receiver = record->receiver;
	// Both fields are copied out before the record goes, and it goes before the slot test, so a
	// null slot leaks nothing.
	delete record;
	if (slot)
		QueueResult(receiver, slot, ok, text);
}
