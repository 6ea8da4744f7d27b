#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

class RoomManager;
class RoomParticipants;
struct RoomShared;
namespace sio
{
class client;
}

// The room client's socket.io connection: the chat token, the client and its listeners,
// the room login after every open, and the reaction to each state change. GUI thread,
// except where a function says otherwise.
class RoomConnection
{
public:
	RoomConnection(RoomManager &room, RoomShared &shared, RoomParticipants &participants);
	~RoomConnection();

	void RequestSocketToken();
	void OnSocketTokenComlete(bool success, const QString &result);
	void ConnectRoom(std::string token);
	void CloseClient();
	// The room client stops: a normal close fetches no token, every client is closed and
	// the login lists' requests end.
	void Stop();
	static std::string FormatSocketLog(int code, const std::string &text);

	void OnClientLogin();
	void OnClientFailed();
	void OnClientReconnecting();
	void OnClientReconnect(unsigned attempts, unsigned delay);
	void OnClientClose(int reason);
	void OnLoginSuccess(bool success1, const QString &userList, bool success2,
			    const QString &connectList);

	// Beside the queue: goes out on the current connection or not at all.
	void EmitNow(const std::string &name, const std::string &data);
	// The connection an emission went out on: its client's count of opens and drops then.
	struct LinkMark {
		std::shared_ptr<std::atomic<uint64_t>> epochs;
		uint64_t epoch = 0;
	};
	// The sender thread. Emits on the logged-in connection; false when there is none.
	// onAck runs on the network thread with the acknowledgement's text, and not at all
	// when the emission crossed a reconnect. mark, when given, receives the connection.
	bool EmitWithAck(const std::string &name, const std::string &data,
			 std::function<void(const std::string &)> onAck, LinkMark *mark = nullptr);

	bool IsConnected() const { return connected.load(); }
	// Any thread. True while the connection of mark is logged in and has neither dropped
	// nor been replaced since, even when another has opened and logged in meanwhile.
	bool IsStillConnected(const LinkMark &mark);
	void SetConnected(bool on) { connected = on; }
	bool HasClient() const { return bool(socketClient); }
	// The socket's back-off (and the chat token's retries) from the next connect on; 0
	// keeps the socket library's own.
	void SetReconnectDelays(unsigned delay, unsigned delayMax);
	uint32_t &TokenTask() { return socketTokenTask; }

private:
	void SetClientListeners();
	void BindRoomEvents();
	// Runs fn on the GUI thread unless the client it came from has been replaced.
	void PostForClient(uint64_t generation, std::function<void()> fn);
	void OnClientNamespaceClose();
	// The room cannot be reached in a way the socket's own retries do not mend: a
	// certificate that does not verify, a room that refuses the token, no usable chat
	// token. The host hears of each kind once per outage, so a new kind of failure is news
	// while an old one repeats silently (logged only).
	enum class Failure { Certificate, Refused, Token };
	void ReportConnectFailure(Failure kind, const std::string &why);
	void TokenFailed(const std::string &why);
	void ScheduleTokenRetry();
	void JoinClientClosers(bool all);
	void RequestLoginLists();
	static void OnLoginListDone(bool ok, std::string text, void *user);
	void OnLoginListReply(uint64_t round, int which, bool ok, const QString &text);
	void CancelLoginLists();
	void AbandonLoginLists();

	struct SocketClientDeleter {
		void operator()(sio::client *client) const;
	};
	// Replaced clients close on threads of their own, joined at the latest by the stop.
	struct ClientCloser {
		std::thread thread;
		std::shared_ptr<std::atomic<bool>> done;
	};

	RoomManager &room;
	RoomShared &s;
	RoomParticipants &participants;
	// Set only by the login's success; the sender emits only while it is set.
	std::atomic<bool> connected{false};
	bool stopped = false;
	uint32_t socketTokenTask = 0;
	// Written on the GUI thread under clientMutex, which the sender holds while it emits.
	std::unique_ptr<sio::client, SocketClientDeleter> socketClient;
	std::mutex clientMutex;
	uint64_t clientGeneration = 0;
	std::vector<ClientCloser> clientClosers;
	// Counts the current client's opens and drops, on its network thread; replaced with
	// the client, under clientMutex. An emission made before one of them and acknowledged
	// after it was held back by the socket and went out on a new connection ahead of that
	// connection's login: its acknowledgement completes nothing.
	std::shared_ptr<std::atomic<uint64_t>> connectionEpoch;
	// The kinds of failure the host heard of since the last login.
	std::set<Failure> reportedFailures;
	// Token retries since the last login, for the back-off; a retry waiting is dropped
	// when a token request or a new client came first (its generation is stale).
	int tokenRetries = 0;
	uint64_t tokenRetryGeneration = 0;
	unsigned reconnectDelay = 0;
	unsigned reconnectDelayMax = 0;
	// The room login's two list requests.
	uint32_t loginUsersTask = 0;
	uint32_t loginConnectTask = 0;
	std::vector<uint32_t> staleLoginTasks;
	uint64_t loginListRound = 0;
	int loginListsPending = 0;
	bool loginUsersOk = false;
	bool loginConnectOk = false;
	QString loginUsersText;
	QString loginConnectText;
};
