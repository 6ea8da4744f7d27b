/*
 * Runs a test server as a child process and talks to it over two pipes, one to its standard input
 * and one from its standard output. The constructor forks, executes the script and waits for its
 * "PORT n" line. Command then exchanges single lines over the same pipes, and text read past a
 * newline is kept in `unread` for the next call. The destructor closes the pipes and reaps the
 * child.
 */
#include "PeerServer.h"

#include "TestCa.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

PeerServer::PeerServer(const Options &o)
{
	const TestCa &ca = TestCa::Shared();
	const std::string peers = SourceDir() + "/tests/socketio/peers/";
	std::vector<std::string> args;
	if (o.kind == Kind::Node)
		args = {"node", peers + "server.js"};
	else
		args = {"/usr/bin/python3",
			peers + (o.kind == Kind::Python ? "server.py" : "hostile.py")};
	args.insert(args.end(), {"--cert", o.cert.empty() ? ca.serverCert : o.cert, "--key",
				 o.key.empty() ? ca.serverKey : o.key, "--max-payload",
				 std::to_string(o.maxPayload), "--ping-interval",
				 std::to_string(o.pingInterval), "--ping-timeout",
				 std::to_string(o.pingTimeout)});
	// These pointers refer into the strings of `args`, which must not change until exec.
	std::vector<char *> argv;
	for (auto &a : args)
		argv.push_back(a.data());
	argv.push_back(nullptr);

	// Close-on-exec keeps servers started later from inheriting these ends; a copied write end
	// would hide the end of input from this child.
	int in[2], out[2];
	if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
		throw std::runtime_error("pipe failed");
	pid = fork();
	if (pid == 0) {
		dup2(in[0], 0);
		dup2(out[1], 1);
		execvp(argv[0], argv.data());
		_exit(127);
	}
	close(in[0]);
	close(out[1]);
	stdinFd = in[1];
	stdoutFd = out[0];

	std::string seen;
	auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
	while (std::chrono::steady_clock::now() < deadline) {
		pollfd p{stdoutFd, POLLIN, 0};
		if (poll(&p, 1, 200) <= 0)
			continue;
		char buffer[256];
		ssize_t n = read(stdoutFd, buffer, sizeof(buffer));
		if (n <= 0)
			break;
		seen.append(buffer, static_cast<size_t>(n));
		// The port counts only once its newline has arrived, so a read ending in "PORT 54" of
		// "PORT 54321" is not taken as 54.
		size_t at = seen.find("PORT ");
		size_t end = at == std::string::npos ? at : seen.find('\n', at);
		if (end != std::string::npos) {
			listenPort = std::stoi(seen.substr(at + 5));
			unread = seen.substr(end + 1);
			return;
		}
	}
	throw std::runtime_error(std::string("the ") + KindName(o.kind) +
				 " test server did not start: " + seen);
}

PeerServer::~PeerServer()
{
	close(stdinFd);
	close(stdoutFd);
	// Allows about 3 seconds (100 waits of 30 ms) for a voluntary exit before SIGKILL, which also
	// ends a stopped process.
	for (int i = 0; i < 100; ++i) {
		if (waitpid(pid, nullptr, WNOHANG) == pid)
			return;
		std::this_thread::sleep_for(std::chrono::milliseconds(30));
	}
	kill(pid, SIGKILL);
	waitpid(pid, nullptr, 0);
}

std::string PeerServer::Command(const std::string &line)
{
	std::string out = line + "\n";
	if (write(stdinFd, out.data(), out.size()) != static_cast<ssize_t>(out.size()))
		return std::string();
	auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
	while (unread.find('\n') == std::string::npos) {
		if (std::chrono::steady_clock::now() > deadline)
			return std::string();
		pollfd p{stdoutFd, POLLIN, 0};
		if (poll(&p, 1, 200) <= 0)
			continue;
		char buffer[4096];
		ssize_t n = read(stdoutFd, buffer, sizeof(buffer));
		if (n <= 0)
			return std::string();
		unread.append(buffer, static_cast<size_t>(n));
	}
	// With "OK\nab" in `unread`, this returns "OK" and leaves "ab".
	size_t end = unread.find('\n');
	std::string answer = unread.substr(0, end);
	unread.erase(0, end + 1);
	return answer;
}

void PeerServer::SetFrozen(bool frozen)
{
	kill(pid, frozen ? SIGSTOP : SIGCONT);
}

PeerServer &PeerServer::Shared(Kind kind)
{
	static std::map<Kind, std::unique_ptr<PeerServer>> servers;
	// If the constructor throws, the slot stays null and the next call tries again.
	auto &server = servers[kind];
	if (!server) {
		Options o;
		o.kind = kind;
		server = std::make_unique<PeerServer>(o);
	}
	return *server;
}
