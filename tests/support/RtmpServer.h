#pragma once

#include <memory>
#include <string>

// An RTMP server for a test (nginx with Debian's RTMP module, started by
// tools/rtmp-server/start.sh): the one the CTest fixture "rtmp_server" started, or one of
// the test's own that it may stop, start again on the same port and pause.
// Applications: "live" takes streams from 127.0.0.1; "closed" refuses every publisher.
class RtmpServer
{
public:
	// The fixture's server ($KORVO_RTMP_SERVER_DIR); left running when this goes.
	static std::unique_ptr<RtmpServer> Shared(std::string *error);
	// A server of the test's own, in a new folder; stopped when this goes.
	static std::unique_ptr<RtmpServer> StartOwn(std::string *error);

	~RtmpServer();
	RtmpServer(const RtmpServer &) = delete;
	RtmpServer &operator=(const RtmpServer &) = delete;

	int Port() const { return port; }
	// "rtmp://127.0.0.1:<port>/<app>/<name>"
	std::string Url(const std::string &app, const std::string &name) const;

	// Own servers only. Stop drops every connection, as a server that goes away would;
	// Start comes back on the same port.
	bool Stop();
	bool Start();
	// The worker stops reading (SIGSTOP) and goes on again: a link that stalls.
	bool Pause();
	bool Resume();

private:
	RtmpServer(std::string stateDir, bool own);
	bool ReadPort();
	bool SignalWorker(int signal);

	std::string stateDir;
	bool own = false;
	int port = 0;
	bool paused = false;
};
