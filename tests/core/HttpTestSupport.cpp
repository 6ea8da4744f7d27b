/*
 * Prepares the local service and the HTTP client's certificate bundle around each test, and gives
 * tests small helpers for ports, elapsed time and files.
 */
#include "HttpTestSupport.h"
#include "HttpTask.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

void LocalServiceTest::SetUp()
{
	ASSERT_TRUE(service.IsAvailable()) << service.Problem().toStdString();
	service.Reset();
	HttpTask::SetCaBundlePath(service.CaPath());
}

void LocalServiceTest::TearDown()
{
	// The bundle path is set on HttpTask itself and outlives the fixture, so a test that changed
	// it must not pass its path on to the next.
	HttpTask::SetCaBundlePath(service.CaPath());
}

int UnusedPort()
{
	int fd = socket(AF_INET, SOCK_STREAM, 0);
	sockaddr_in address{};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	// Port 0 lets the kernel pick a free port, which getsockname reads back below.
	address.sin_port = 0;
	bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address));
	socklen_t length = sizeof(address);
	getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
	close(fd);
	return ntohs(address.sin_port);
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
	return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string ReadFile(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	std::ostringstream content;
	content << in.rdbuf();
	return content.str();
}

bool FileExists(const std::string &path)
{
	return access(path.c_str(), F_OK) == 0;
}
