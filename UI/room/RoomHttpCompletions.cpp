#include "RoomHttpCompletions.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <obs.h>

// All of these run on HTTP worker threads.

static void QueueResult(void *user, const char *slot, bool ok, const std::string &text)
{
	QMetaObject::invokeMethod(static_cast<QObject *>(user), slot, Qt::QueuedConnection,
				  Q_ARG(bool, ok), Q_ARG(QString, QString::fromStdString(text)));
}

void LoginCompletion(bool ok, std::string text, void *user)
{
	QueueResult(user, "OnLoginResult", ok, text);
}

void UsersListCompletion(bool ok, std::string text, void *user)
{
	QueueResult(user, "OnUsersListComplete", ok, text);
}

void StreamQueryCompletion(bool ok, std::string text, void *user)
{
	QueueResult(user, "OnQueryStreamComplete", ok, text);
}

void DocStatusCompletion(bool ok, std::string text, void *user)
{
	QueueResult(user, "OnQueryDocStatusComplete", ok, text);
}

void NotifyStreamCompletion(bool ok, std::string text, void *user)
{
	QueueResult(user, "OnNotifyStreamComplete", ok, text);
}

void ConnectListCompletion(bool ok, std::string text, void *user)
{
	QueueResult(user, "OnConnectListComplete", ok, text);
}

void SearchUserCompletion(bool ok, std::string text, void *user)
{
	QueueResult(user, "OnSearchUserComplete", ok, text);
}

void ResetAccessCompletion(bool ok, std::string text, void *user)
{
	QueueResult(user, "OnResetAccessComplete", ok, text);
}

void SocketTokenCompletion(bool ok, std::string text, void *user)
{
	QueueResult(user, "OnSocketTokenComlete", ok, text);
}

void ModuleListCompletion(bool ok, std::string text, void *user)
{
	QueueResult(user, "OnRequestInteractionsModuleListComplete", ok, text);
}

void LiveStatusEndCompletion(bool ok, std::string text, void *user)
{
	blog(LOG_INFO, "NotifyStreamEnd:success:%d, result=%s", ok ? 1 : 0, text.c_str());
}

void PostHttpResult(bool ok, std::string text, void *user)
{
	auto *record = static_cast<PostHttpResultRecord *>(user);
	std::string slot = record->slotName;
	QObject *receiver = record->receiver;
	delete record;
	QueueResult(receiver, slot.c_str(), ok, text);
}
