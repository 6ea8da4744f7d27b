#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

// A port on 127.0.0.1 that takes connections into its backlog and never says a word: a
// server that hangs during the connect.
class SilentServer
{
public:
	SilentServer()
	{
		fd = socket(AF_INET, SOCK_STREAM, 0);
		sockaddr_in address = {};
		address.sin_family = AF_INET;
		address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address));
		listen(fd, 4);
		socklen_t length = sizeof(address);
		getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
		port = ntohs(address.sin_port);
	}
	~SilentServer() { Close(); }
	SilentServer(const SilentServer &) = delete;
	SilentServer &operator=(const SilentServer &) = delete;

	// Afterwards nothing listens on the port: a refused connection.
	void Close()
	{
		if (fd >= 0)
			close(fd);
		fd = -1;
	}
	std::string Url() const { return "rtmp://127.0.0.1:" + std::to_string(port) + "/live/x"; }

	int fd = -1;
	int port = 0;
};
