/*
 * Carries requests to one decode thread and its state back. Callers queue commands under the mutex
 * and wake the thread, which takes the whole queue, has the playback handle each command in order,
 * then steps it and sleeps until the time the step returned or a new command. Status comes back
 * through Publish under the same mutex, so progress and duration are answered without touching the
 * decoder.
 */
#include "MediaPlayer.h"

#include "MediaPlayback.h"

#include <util/platform.h>

#include <algorithm>

#include <pthread.h>

MediaPlayer::MediaPlayer(obs_source_t *source, std::function<void(bool)> playChanged)
    : source(source), playChanged(std::move(playChanged))
{
	thread = std::thread([this] { Run(); });
}

MediaPlayer::~MediaPlayer()
{
	{
		std::lock_guard<std::mutex> lock(mutex);
		// Set under the lock, or the thread could test its wait condition just before and sleep
		// through the wake-up.
		quitting = true;
	}
	wake.notify_all();
	thread.join();
}

void MediaPlayer::Push(Command command)
{
	{
		std::lock_guard<std::mutex> lock(mutex);
		if (command.kind == Command::Seek && !commands.empty() &&
		    commands.back().kind == Command::Seek)
			commands.back() = command; // the newer seek wins over one not begun
		else
			commands.push_back(std::move(command));
	}
	wake.notify_all();
}

void MediaPlayer::SetFile(const std::string &path)
{
	{
		std::lock_guard<std::mutex> lock(mutex);
		++fileGeneration; // gives up an open in progress
		// Reset before the thread reaches the command, so DurationMs can wait for the new file.
		status = Status();
		status.state = path.empty() ? State::Idle : State::Opening;
	}
	Command command{Command::File};
	command.path = path;
	Push(std::move(command));
}

void MediaPlayer::Play(bool play)
{
	Command command{Command::Play};
	command.play = play;
	Push(command);
}

void MediaPlayer::Stop()
{
	Push(Command{Command::Stop});
}

void MediaPlayer::Seek(int64_t ms)
{
	Command command{Command::Seek};
	command.ms = ms;
	Push(command);
}

void MediaPlayer::SetLoop(bool value)
{
	loop = value;
}

int64_t MediaPlayer::DurationMs(std::chrono::milliseconds waitForOpen)
{
	std::unique_lock<std::mutex> lock(mutex);
	changed.wait_for(lock, waitForOpen, [this] { return status.state != State::Opening; });
	return status.durationNs / 1000000;
}

int64_t MediaPlayer::ProgressMs()
{
	std::lock_guard<std::mutex> lock(mutex);
	// Newest first: a queued seek answers even with plays behind it, but a later stop or file
	// overrides it and ends the search.
	for (auto command = commands.rbegin(); command != commands.rend(); ++command) {
		if (command->kind == Command::Seek)
			return std::max<int64_t>(1, command->ms); // where the slider was let go
		if (command->kind != Command::Play)
			break;
	}
	int64_t ns = 0;
	switch (status.state) {
	case State::Idle:
	case State::Ended:
	case State::Failed:
		return 0;
	case State::Opening:
		return 1;
	case State::Playing:
		ns = int64_t(os_gettime_ns()) - status.baseNs;
		break;
	case State::Ready:
	case State::Paused:
		ns = status.positionNs;
		break;
	}
	if (status.durationNs > 0)
		ns = std::min(ns, status.durationNs);
	return std::max<int64_t>(1, ns / 1000000);
}

void MediaPlayer::Publish(const Status &next)
{
	{
		std::lock_guard<std::mutex> lock(mutex);
		status = next;
	}
	changed.notify_all();
}

bool MediaPlayer::TakeCommands(std::deque<Command> &into, int64_t untilNs)
{
	std::unique_lock<std::mutex> lock(mutex);
	auto ready = [this] { return quitting || !commands.empty(); };
	if (untilNs < 0) {
		wake.wait(lock, ready);
	} else {
		const int64_t now = int64_t(os_gettime_ns());
		// A time already past skips the wait, yet queued commands are still taken.
		if (untilNs > now)
			wake.wait_for(lock, std::chrono::nanoseconds(untilNs - now), ready);
	}
	if (quitting)
		return false;
	// Run hands in an emptied batch, so the swap also empties the queue.
	into.swap(commands);
	return true;
}

// Decode thread. Its name is inherited by the decoders' own threads, which lets a
// benchmark count the CPU time of the whole playing.
void MediaPlayer::Run()
{
	pthread_setname_np(pthread_self(), "media-decode");
	// Lives on this thread's stack, so its decoder is gone before the destructor's join returns.
	MediaPlayback playback(*this, source);
	std::deque<Command> batch;
	int64_t wakeAt = -1;
	while (TakeCommands(batch, wakeAt)) {
		for (const Command &command : batch)
			playback.Handle(command);
		batch.clear();
		wakeAt = playback.Step();
	}
}
