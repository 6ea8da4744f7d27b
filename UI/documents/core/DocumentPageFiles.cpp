/*
 * Works out where a document's page pictures lie on disk and fetches those not there yet.
 * DocumentImageFolder gives the folder, PageImageName the name of one picture, and
 * DownloadFileIfMissing fills a path unless a file already has it. The helpers in the unnamed
 * namespace decide whether a name from the service can be used as it stands.
 */
#include "DocumentPageFiles.h"

#include "HttpTask.h"
#include "WorkerStop.h"

#include <enginekit/EngineHelpers.h>
#include <enginekit/EnginePaths.h>
#include <safefile/DocumentFolder.h>

#include <obs.h>

#include <cstdio>
#include <unistd.h>

namespace
{

const int kDownloadTimeoutSeconds = 30;
const size_t kMaxNameLength = 200;

bool IsPlainName(const std::string &name)
{
	// Refusing a leading dot rules out "." and ".." too.
	if (name.empty() || name.size() > kMaxNameLength || name[0] == '.')
		return false;
	for (unsigned char c : name) {
		bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
			     (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
		if (!plain)
			return false;
	}
	return true;
}

bool EndsWith(const std::string &text, const std::string &tail)
{
	return text.size() >= tail.size() &&
	       text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

std::string SafeFileName(const std::string &text)
{
	std::string name = urlEncode(text);
	// Encoding leaves dots as they are, and these two names would mean the folder itself or its
	// parent.
	if (name == "." || name == "..")
		name = name == "." ? "%2E" : "%2E%2E";
	return name;
}

std::string DocumentImageFolder(const std::string &fileId)
{
	const std::string name = DocumentFolderName(fileId);
	if (name.empty())
		return std::string();
	char path[512];
	const std::string relative = "korvolive-studio/image/" + name;
	if (GetProgramDataPath(path, sizeof(path), relative.c_str()) <= 0)
		return std::string();
	return path;
}

std::string PageImageName(const std::string &url, const std::string &fileId, int index,
			  bool thumbnail)
{
	const std::string last = GetPathName(url, true);
	// Case counts: "p1.jpeg" keeps its name, while "p1.JPEG" and "p1.jpg" get the generated one.
	if (EndsWith(last, "jpeg") && IsPlainName(last))
		return last;
	return DocumentPageFileName(fileId, index, thumbnail);
}

bool DownloadFileIfMissing(const std::string &url, const std::string &path, WorkerStop &stop)
{
	if (access(path.c_str(), F_OK) == 0)
		return true;
	// Only a complete picture takes the name (HttpTask::SetDownloadFile).
	HttpTask task(url, HttpMethod::Download);
	task.SetDownloadFile(path, nullptr, nullptr);
	task.timeoutSeconds = kDownloadTimeoutSeconds;
	task.attempts = 1;
	std::string error;
	if (!stop.Perform(task, error)) {
		// A stop also makes Perform fail, but is no error worth logging.
		if (!stop.IsStopped())
			blog(LOG_INFO, "[document]:download file %s", error.c_str());
		return false;
	}
	return true;
}
