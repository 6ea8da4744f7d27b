/*
 * Keeps a single slot between the callers and one writing thread. Write fills the slot and wakes
 * Run, which empties it, writes the file with the mutex released, and then signals done to callers
 * blocked in Write or Wait. The mutex guards the slot, the flags and the counters.
 */
#include "CollectionWriter.h"

#include <util/base.h>

CollectionWriter::~CollectionWriter()
{
	{
		std::lock_guard<std::mutex> lock(mutex);
		stopping = true;
	}
	wake.notify_all();
	if (thread.joinable())
		thread.join();
}

void CollectionWriter::Write(const std::string &path, std::string text,
			     const WriteOptions &options)
{
	std::unique_lock<std::mutex> lock(mutex);
	// Another file's text still waits (the engine started again on another room): the
	// thread takes it first.
	done.wait(lock, [&] { return !waiting || pendingPath == path; });
	pendingPath = path;
	pendingText = std::move(text);
	pendingOptions = options;
	waiting = true;
	++handedOver;
	if (!thread.joinable())
		thread = std::thread(&CollectionWriter::Run, this);
	wake.notify_all();
}

void CollectionWriter::Wait()
{
	std::unique_lock<std::mutex> lock(mutex);
	// A replaced text counts as written: if texts 4 and 5 reach the slot before it is taken,
	// writing 5 sets written to 5 and also ends a wait for 4.
	const uint64_t target = handedOver;
	done.wait(lock, [&] { return written >= target; });
}

bool CollectionWriter::LastWriteSucceeded() const
{
	std::lock_guard<std::mutex> lock(mutex);
	return lastSucceeded;
}

void CollectionWriter::Run()
{
	std::unique_lock<std::mutex> lock(mutex);
	for (;;) {
		wake.wait(lock, [&] { return waiting || stopping; });
		// A waiting text goes before stopping: with both set it is still written, and the next
		// round ends the thread.
		if (!waiting)
			return;
		const std::string path = std::move(pendingPath);
		const std::string text = std::move(pendingText);
		const WriteOptions options = pendingOptions;
		const uint64_t taken = handedOver;
		waiting = false;
		// A text handed over for another file may wait for the slot.
		done.notify_all();
		lock.unlock();
		const bool ok = WriteFileSafely(path, text, options);
		if (!ok)
			blog(LOG_ERROR, "[engine]: the scene collection '%s' could not be saved",
			     path.c_str());
		lock.lock();
		lastSucceeded = ok;
		written = taken;
		done.notify_all();
	}
}
