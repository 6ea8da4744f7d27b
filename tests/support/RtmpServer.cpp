#include "RtmpServer.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace
{

std::string Script(const char *name)
{
	const char *source = getenv("KORVO_SOURCE_DIR");
	return std::string(source ? source : ".") + "/tools/rtmp-server/" + name;
}

bool Run(const std::string &command)
{
	return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

int ReadNumber(const std::string &path)
{
	std::ifstream in(path);
	int value = 0;
	in >> value;
	return value;
}

} // namespace

RtmpServer::RtmpServer(std::string dir, bool isOwn) : stateDir(std::move(dir)), own(isOwn) {}

RtmpServer::~RtmpServer()
{
	if (own) {
		// A stopped server has no worker to look for.
		if (paused)
			Resume();
		Run(Script("stop.sh") + " '" + stateDir + "'");
		Run("rm -rf '" + stateDir + "'");
	}
}

std::unique_ptr<RtmpServer> RtmpServer::Shared(std::string *error)
{
	const char *dir = getenv("KORVO_RTMP_SERVER_DIR");
	if (!dir || !*dir) {
		*error = "KORVO_RTMP_SERVER_DIR is not set (run the test through CTest)";
		return nullptr;
	}
	std::unique_ptr<RtmpServer> server(new RtmpServer(dir, false));
	if (!server->ReadPort()) {
		*error = std::string("no rtmp server running in ") + dir;
		return nullptr;
	}
	return server;
}

std::unique_ptr<RtmpServer> RtmpServer::StartOwn(std::string *error)
{
	// Under CTest in the folder its fixture clears; else in /tmp.
	const char *parent = getenv("KORVO_RTMP_OWN_DIR");
	std::string pattern = std::string(parent && *parent ? parent : "/tmp") + "/korvo-rtmp-XXXXXX";
	if (parent && *parent)
		Run("mkdir -p '" + std::string(parent) + "'");
	std::vector<char> dir(pattern.begin(), pattern.end());
	dir.push_back('\0');
	if (!mkdtemp(dir.data())) {
		*error = "no folder for the rtmp server";
		return nullptr;
	}
	std::unique_ptr<RtmpServer> server(new RtmpServer(dir.data(), true));
	if (!Run(Script("start.sh") + " '" + server->stateDir + "'") || !server->ReadPort()) {
		*error = "the rtmp server did not start; see " + server->stateDir + "/error.log";
		return nullptr;
	}
	// A watcher outlives this process: when it ends, however (a kill too), the server stops
	// and its folder goes. Its output goes nowhere, so CTest does not wait for it.
	std::system(("setsid sh -c \"tail --pid=" + std::to_string(getpid()) + " -f /dev/null; '" +
	    Script("stop.sh") + "' '" + server->stateDir + "'; rm -rf '" + server->stateDir +
	    "'\" </dev/null >/dev/null 2>&1 &")
			.c_str());
	return server;
}

bool RtmpServer::ReadPort()
{
	port = ReadNumber(stateDir + "/port");
	return port > 0;
}

std::string RtmpServer::Url(const std::string &app, const std::string &name) const
{
	return "rtmp://127.0.0.1:" + std::to_string(port) + "/" + app + "/" + name;
}

bool RtmpServer::Stop()
{
	return own && Run(Script("stop.sh") + " '" + stateDir + "'");
}

bool RtmpServer::Start()
{
	return own && Run(Script("start.sh") + " '" + stateDir + "' " + std::to_string(port));
}

bool RtmpServer::SignalWorker(int signal)
{
	if (!own)
		return false;
	// nginx writes its pid before it forks its worker: on a busy machine the worker may
	// not be there yet.
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
	do {
		const int master = ReadNumber(stateDir + "/nginx.pid");
		if (master > 0) {
			std::ifstream children("/proc/" + std::to_string(master) + "/task/" +
					       std::to_string(master) + "/children");
			int worker = 0;
			bool any = false;
			while (children >> worker)
				any = kill(worker, signal) == 0 || any;
			if (any)
				return true;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	} while (std::chrono::steady_clock::now() < deadline);
	return false;
}

bool RtmpServer::Pause()
{
	const bool done = SignalWorker(SIGSTOP);
	paused = paused || done;
	return done;
}

bool RtmpServer::Resume()
{
	const bool done = SignalWorker(SIGCONT);
	paused = paused && !done;
	return done;
}
