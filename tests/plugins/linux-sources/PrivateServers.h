#pragma once

#include <sys/types.h>

#include <atomic>
#include <string>
#include <thread>

// An Xvfb of the test's own, for tests that read the screen back: nothing else draws on
// it. The constructor points $DISPLAY at it; the destructor ends it.
class PrivateXServer
{
public:
	PrivateXServer(int width, int height);
	~PrivateXServer();
	bool Started() const { return pid > 0 && !display.empty(); }
	const std::string &Display() const { return display; }
	pid_t Pid() const { return pid; }
	// What the last failed start printed, for the test's failure message.
	const std::string &Error() const { return error; }

private:
	bool Launch(int width, int height);
	static bool Reachable(const std::string &name);

	pid_t pid = -1;
	std::string display;
	std::string error;
};

// A PulseAudio server of the test's own with a null sink ("korvo_sink", the default) and
// a null source ("korvo_mic"), reached through $PULSE_SERVER. With SinkOnly the server's
// default source is the sink's monitor (scripts/run.sh's speech setup); with Nothing it has
// no device at all.
class PrivatePulseServer
{
public:
	enum class Devices { SinkAndSource, SinkOnly, Nothing };
	explicit PrivatePulseServer(Devices devices = Devices::SinkAndSource);
	~PrivatePulseServer();
	bool Started() const { return started; }
	const std::string &Error() const { return error; }

private:
	pid_t pid = -1;
	std::string folder;
	std::string error;
	bool started = false;
};

// Plays a mono sine of `hz` and peak `amplitude` (1.0 is 0 dBFS) into the private server's
// sink until destroyed, on a thread of its own.
class SinePlayer
{
public:
	SinePlayer(double hz, double amplitude);
	~SinePlayer();

private:
	std::atomic<bool> stop{false};
	std::thread thread;
};

// Points $PULSE_SERVER at a socket where nothing listens, for the no-server case.
void UseMissingPulseServer();
