#pragma once

#include <string>

class QObject;

// Completions of the room client's asynchronous requests. Each runs on the request's HTTP
// worker thread, touches nothing of the receiver and only queues a call of one of its
// slots with (bool success, QString text); user is the receiver.
void LoginCompletion(bool ok, std::string text, void *user);
void UsersListCompletion(bool ok, std::string text, void *user);
void StreamQueryCompletion(bool ok, std::string text, void *user);
void DocStatusCompletion(bool ok, std::string text, void *user);
void NotifyStreamCompletion(bool ok, std::string text, void *user);
void ConnectListCompletion(bool ok, std::string text, void *user);
void SearchUserCompletion(bool ok, std::string text, void *user);
void ResetAccessCompletion(bool ok, std::string text, void *user);
void SocketTokenCompletion(bool ok, std::string text, void *user);
void ModuleListCompletion(bool ok, std::string text, void *user);
// Writes only the log line of the live-status end.
void LiveStatusEndCompletion(bool ok, std::string text, void *user);

// A request whose slot is chosen per call: user is a PostHttpResultRecord made with new,
// which the completion frees.
struct PostHttpResultRecord {
	std::string slotName;
	QObject *receiver;
};
void PostHttpResult(bool ok, std::string text, void *user);
