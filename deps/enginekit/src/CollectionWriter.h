#pragma once

#include <safefile/SafeWrite.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

// Writes scene collections through the checked writer on a thread of its own, so a slow
// disk holds up no caller. Collections are written in the order they were handed over;
// of those still waiting only the newest of each file is written, since it holds all
// the others. Wait lets a caller that must know the file is written (the last save, or
// one written on its own thread afterwards) wait for what it handed over before.
class CollectionWriter
{
public:
	CollectionWriter() = default;
	// Writes what is waiting, then ends the thread.
	~CollectionWriter();
	CollectionWriter(const CollectionWriter &) = delete;
	CollectionWriter &operator=(const CollectionWriter &) = delete;

	// Any thread. The text is written to path soon; a failure is logged and told to the
	// host (once while it lasts).
	void Write(const std::string &path, std::string text, const WriteOptions &options = {});
	// Until every text handed over so far is written (or its write failed).
	void Wait();
	// Whether the last text written of path reached the disk; true before any.
	bool LastWriteSucceeded() const;

private:
	void Run();

	mutable std::mutex mutex;
	std::condition_variable wake;
	std::condition_variable done;
	std::thread thread;
	bool stopping = false;
	bool waiting = false;
	std::string pendingPath;
	std::string pendingText;
	WriteOptions pendingOptions;
	// Texts handed over, and written, so far.
	uint64_t handedOver = 0;
	uint64_t written = 0;
	bool lastSucceeded = true;
};
