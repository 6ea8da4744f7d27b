/*
 * Passes file notices to a single host handler and holds back repeated save failures; one mutex
 * guards both the handler and the set of failing files.
 */
#include "safefile/FileNotices.h"

#include <util/base.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>

namespace
{

std::mutex noticeMutex;
std::function<void(const FileNotice &)> noticeHandler;
// The files whose last save failed and whose host has been told so.
std::set<std::string> failing;

void Tell(const FileNotice &notice)
{
	// Called on a copy, outside the lock, so a handler may itself call into these functions
	// without a deadlock.
	std::function<void(const FileNotice &)> handler;
	{
		std::lock_guard<std::mutex> lock(noticeMutex);
		handler = noticeHandler;
	}
	if (handler)
		handler(notice);
}

} // namespace

void SetFileNoticeHandler(std::function<void(const FileNotice &)> handler)
{
	std::lock_guard<std::mutex> lock(noticeMutex);
	noticeHandler = std::move(handler);
}

void NoteSaveFailed(const std::string &key, const FileNotice &notice, bool always)
{
	{
		std::lock_guard<std::mutex> lock(noticeMutex);
		// The insert runs first, so the failure is recorded even with always. Fail, fail, succeed,
		// fail is told at the first and last failure.
		if (!failing.insert(key).second && !always)
			return;
	}
	Tell(notice);
}

void NoteSaveSucceeded(const std::string &key)
{
	std::lock_guard<std::mutex> lock(noticeMutex);
	failing.erase(key);
}

void NoteSetAside(const FileNotice &notice)
{
	blog(LOG_WARNING, "[file]: '%s' could not be read; it is kept as '%s'",
	     notice.file.c_str(), notice.aside.c_str());
	Tell(notice);
}

std::string DescribeSaveError(int code)
{
	if (code == ENOSPC || code == EDQUOT || code == EFBIG)
		return "disk full";
	return std::strerror(code);
}
