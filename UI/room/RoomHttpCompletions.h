#pragma once

#include <string>

class QString;
class RoomManager;

// A room client's slot that takes a request's result (bool success, QString text).
using RoomResultSlot = void (RoomManager::*)(bool, const QString &);
// The slot of an RTC credential request, by its name ("OnRTCTokenComplete" or
// "OnUpdateRTCToken"); null for any other name.
RoomResultSlot RtcTokenResultSlot(const char *name);

// Completions of the room client's asynchronous requests. Each runs on the request's HTTP
// worker thread, touches nothing of the room client and only queues a call of one of its
// slots with (bool success, QString text); user is the room client.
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
	RoomResultSlot slot;
	RoomManager *receiver;
};
void PostHttpResult(bool ok, std::string text, void *user);
