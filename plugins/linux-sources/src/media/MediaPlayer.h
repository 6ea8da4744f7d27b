#pragma once

#include <obs.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class MediaPlayback;

// The player of a media source: requests from any thread go to a decode thread of its
// own, which opens the file, decodes it and hands sound and pictures to libobs on one
// clock. Nothing here waits for the file, except DurationMs for as long as it is told.
class MediaPlayer
{
public:
	// `playChanged` runs on the decode thread whenever playing starts or stops, and with
	// false when a wish to play cannot be met (no file, a file that does not open).
	MediaPlayer(obs_source_t *source, std::function<void(bool)> playChanged);
	~MediaPlayer();
	MediaPlayer(const MediaPlayer &) = delete;
	MediaPlayer &operator=(const MediaPlayer &) = delete;

	void SetFile(const std::string &path);
	// True plays (from the start after the end or a stop) or resumes; false pauses.
	void Play(bool play);
	// Stops, goes back to the start and shows nothing.
	void Stop();
	// Milliseconds from the start. Seeks not begun yet give way to a newer one, so a
	// slider drag costs one seek at a time.
	void Seek(int64_t ms);
	void SetLoop(bool loop);

	// 0 while unknown; waits up to `waitForOpen` for a file that is still opening.
	int64_t DurationMs(std::chrono::milliseconds waitForOpen);
	// 0 only once the file has ended without looping (or cannot play); at least 1 while
	// it opens, plays or waits.
	int64_t ProgressMs();

	// What the decode thread tells about itself; see MediaPlayback.
	enum class State { Idle, Opening, Ready, Playing, Paused, Ended, Failed };
	struct Status {
		State state = State::Idle;
		int64_t durationNs = 0;
		int64_t baseNs = 0;     // libobs time of the file's start, while playing
		int64_t positionNs = 0; // while not playing
	};

	struct Command {
		enum Kind { File, Play, Stop, Seek } kind;
		bool play = false;
		int64_t ms = 0;
		std::string path;
	};

private:
	friend class MediaPlayback;

	void Push(Command command);
	// Decode thread.
	void Run();
	bool TakeCommands(std::deque<Command> &into, int64_t untilNs);
	void Publish(const Status &status);

	obs_source_t *source;
	std::function<void(bool)> playChanged;
	std::atomic<bool> loop{false};
	std::atomic<bool> quitting{false};
	std::atomic<uint64_t> fileGeneration{0};

	std::mutex mutex;
	std::condition_variable wake;    // commands for the decode thread
	std::condition_variable changed; // a new status
	std::deque<Command> commands;
	Status status;
	std::thread thread;
};
