#include "PrivateServers.h"

#include <pulse/simple.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

void Stop(pid_t pid)
{
	if (pid <= 0)
		return;
	kill(pid, SIGTERM);
	for (int i = 0; i < 200; ++i) {
		if (waitpid(pid, nullptr, WNOHANG) == pid)
			return;
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	kill(pid, SIGKILL);
	waitpid(pid, nullptr, 0);
}

// In the child after fork: no output into the test's log (CTest waits for every holder of
// the pipe to close it), and gone with the test process however it ends.
void QuietChild()
{
	prctl(PR_SET_PDEATHSIG, SIGKILL);
	int null = open("/dev/null", O_WRONLY);
	dup2(null, STDOUT_FILENO);
	dup2(null, STDERR_FILENO);
	close(null);
}

} // namespace

// Another X server starting at the same moment (other test programs on this machine) can
// take the display number this one announced, or make the server give up on a number
// that was free when it looked; such a start is retried on the next free number.
PrivateXServer::PrivateXServer(int width, int height)
{
	for (int attempt = 0; attempt < 8 && display.empty(); ++attempt) {
		if (!Launch(width, height))
			continue;
		if (Reachable(display))
			break;
		error = "no connection to " + display;
		Stop(pid);
		pid = -1;
		display.clear();
	}
	if (!display.empty())
		setenv("DISPLAY", display.c_str(), 1);
}

bool PrivateXServer::Launch(int width, int height)
{
	int fds[2];
	if (pipe(fds) != 0)
		return false;
	std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
	std::string fd = std::to_string(fds[1]);
	// The server's own words go to a file of ours, read back when it does not start.
	char log[] = "/tmp/korvo-xvfb-XXXXXX";
	const int logFd = mkstemp(log);
	pid = fork();
	if (pid == 0) {
		close(fds[0]);
		QuietChild();
		if (logFd >= 0)
			dup2(logFd, STDERR_FILENO);
		// The server picks the first display number whose sockets it can make. It makes
		// no lock file then, so only the abstract socket (refused to a second server of
		// the same number) keeps two servers starting at once off one number: without it
		// both took :0, and the first to end took the other program's display away.
		execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
		       "+extension", "Composite", "-noreset", (char *)nullptr);
		_exit(127);
	}
	close(fds[1]);
	pollfd pfd = {fds[0], POLLIN, 0};
	char buffer[16] = {};
	if (pid > 0 && poll(&pfd, 1, 10000) == 1) {
		ssize_t n = read(fds[0], buffer, sizeof(buffer) - 1);
		if (n > 0) {
			buffer[strcspn(buffer, "\n")] = 0;
			display = std::string(":") + buffer;
		}
	}
	close(fds[0]);
	if (display.empty()) {
		int status = 0;
		if (pid > 0 && waitpid(pid, &status, WNOHANG) == 0)
			Stop(pid);
		pid = -1;
		char said[512] = {};
		if (logFd >= 0 && pread(logFd, said, sizeof(said) - 1, 0) > 0)
			error = said;
		else
			error = "Xvfb gave no display number";
	}
	if (logFd >= 0) {
		close(logFd);
		unlink(log);
	}
	return !display.empty();
}

bool PrivateXServer::Reachable(const std::string &name)
{
	::Display *connection = XOpenDisplay(name.c_str());
	if (!connection)
		return false;
	XCloseDisplay(connection);
	return true;
}

PrivateXServer::~PrivateXServer()
{
	Stop(pid);
}

PrivatePulseServer::PrivatePulseServer(Devices devices)
{
	char pattern[] = "/tmp/korvo-pulse-XXXXXX";
	if (!mkdtemp(pattern)) {
		error = "no temporary folder";
		return;
	}
	folder = pattern;
	std::string socket = folder + "/native";
	std::string native = "module-native-protocol-unix socket=" + socket + " auth-anonymous=1";
	std::vector<const char *> arguments = {
	    "pulseaudio",        "-n", "--daemonize=no", "--exit-idle-time=-1",
	    "--use-pid-file=no", "-L", native.c_str()};
	if (devices != Devices::Nothing)
		arguments.insert(arguments.end(), {"-L", "module-null-sink sink_name=korvo_sink"});
	if (devices == Devices::SinkAndSource)
		arguments.insert(arguments.end(),
				 {"-L", "module-null-source source_name=korvo_mic"});
	arguments.push_back(nullptr);
	pid = fork();
	if (pid == 0) {
		setenv("HOME", folder.c_str(), 1);
		setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
		setenv("PULSE_RUNTIME_PATH", folder.c_str(), 1);
		unsetenv("DISPLAY");
		QuietChild();
		execvp("pulseaudio", const_cast<char *const *>(arguments.data()));
		_exit(127);
	}
	for (int i = 0; i < 500 && pid > 0; ++i) {
		if (std::filesystem::exists(socket)) {
			started = true;
			break;
		}
		if (waitpid(pid, nullptr, WNOHANG) == pid) {
			pid = -1;
			break;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	if (!started)
		error = "pulseaudio did not start";
	setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
}

PrivatePulseServer::~PrivatePulseServer()
{
	Stop(pid);
	if (!folder.empty())
		std::filesystem::remove_all(folder);
}

SinePlayer::SinePlayer(double hz, double amplitude)
{
	thread = std::thread([this, hz, amplitude] {
		pa_sample_spec spec = {PA_SAMPLE_FLOAT32LE, 48000, 1};
		int error = 0;
		pa_simple *stream = pa_simple_new(nullptr, "sine", PA_STREAM_PLAYBACK, "korvo_sink", "test tone",
						  &spec, nullptr, nullptr, &error);
		if (!stream)
			return;
		float samples[480];
		double phase = 0;
		while (!stop) {
			for (float &sample : samples) {
				sample = float(amplitude * std::sin(phase));
				phase = std::fmod(phase + 2 * M_PI * hz / 48000, 2 * M_PI);
			}
			if (pa_simple_write(stream, samples, sizeof(samples), &error) < 0)
				break;
		}
		pa_simple_free(stream);
	});
}

SinePlayer::~SinePlayer()
{
	stop = true;
	thread.join();
}

void UseMissingPulseServer()
{
	setenv("PULSE_SERVER", "unix:/nonexistent/korvo-no-pulse", 1);
}
