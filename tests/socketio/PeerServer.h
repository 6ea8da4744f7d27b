#pragma once

#include <string>
#include <sys/types.h>

// A test server process on 127.0.0.1 (the python-socketio or the npm socket.io peer in
// peers/, or our own misbehaving one, peers/hostile.py), serving TLS with the shared test
// CA's server certificate. It lives as long as this object; it also exits by itself when
// the test process dies, since its standard input is a pipe from here.
class PeerServer
{
public:
	enum class Kind { Python, Node, Hostile };

	struct Options {
		Kind kind = Kind::Node;
		int maxPayload = 1000000;
		int pingInterval = 25000;
		int pingTimeout = 20000;
		std::string cert; // the test CA's server certificate when empty
		std::string key;
	};

	explicit PeerServer(const Options &options);
	~PeerServer();
	PeerServer(const PeerServer &) = delete;
	PeerServer &operator=(const PeerServer &) = delete;

	int port() const { return listenPort; }
	std::string url() const { return "https://127.0.0.1:" + std::to_string(listenPort); }
	// Stops the process where it stands (its kernel still accepts bytes, nothing answers)
	// or lets it go on.
	void SetFrozen(bool frozen);
	// The hostile server's commands (see peers/hostile.py): one line out, its one-line
	// answer back; empty when none came in time.
	std::string Command(const std::string &line);

	static const char *KindName(Kind kind)
	{
		return kind == Kind::Node ? "node" : kind == Kind::Python ? "python" : "hostile";
	}
	// The same server for every test of one kind, started on first use.
	static PeerServer &Shared(Kind kind);

private:
	pid_t pid = -1;
	int stdinFd = -1;
	int stdoutFd = -1;
	int listenPort = 0;
	std::string unread; // what the server printed and no one has read yet
};
