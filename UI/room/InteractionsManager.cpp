/*
 * Turns the service's module list into entries with page addresses and fetches their icons in the
 * background. A reply goes through ParseModuleList and then TakeModules, after which
 * StartIconDownload copies ids, codes and addresses into jobs for one worker thread. The worker
 * does not touch the module list: it queues the paths back to the object's own thread, where
 * ApplyIconPaths stores them and emits IconsChanged. The stop flag, the mutex-guarded task pointer
 * and the generation number tie the two threads together, so StopIcons has to run before the list
 * or the worker is replaced.
 */
#include "InteractionsManager.h"
#include "DownloadedFiles.h"
#include "HttpManager.h"
#include "HttpTask.h"
#include "JsonAccessors.h"
#include "JsonRef.h"
#include "PlatformCalls.h"

#include <QMetaObject>

#include <enginekit/EngineHelpers.h>
#include <obs.h>
#include <util/platform.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <set>

namespace
{

const size_t maxCodeLength = 64;
const size_t maxExtensionLength = 8;
const char *const iconLogTag = "[InteractionModule]: ";

bool IsSafeNameCharacter(char c)
{
	// The cast is needed because isalnum is undefined for negative values, which UTF-8 bytes
	// become where char is signed.
	return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
}

// The module code as a piece of a file name: letters, digits, '_' and '-' only.
std::string SafeCode(const std::string &code)
{
	// For example "ab/c.1" becomes "ab_c_1"; a longer code is cut to 64 bytes first.
	std::string safe = code.substr(0, maxCodeLength);
	std::replace_if(
	    safe.begin(), safe.end(), [](char c) { return !IsSafeNameCharacter(c); }, '_');
	return safe;
}

// The extension of the address's last path segment (query and fragment cut off);
// ".svg" when it has none or an unusual one.
std::string IconExtension(const std::string &url)
{
	// For example "icons/v1.2/star.png?v=3" loses its query, leaves the segment "star.png" and
	// gives ".png"; the dot in the folder name does not count.
	std::string path = url.substr(0, url.find_first_of("?#"));
	const size_t scheme = path.find("://");
	if (scheme != std::string::npos) {
		const size_t pathStart = path.find('/', scheme + 3);
		// An address with only a host has no path; emptying it keeps the end of the host name from
		// being read as an extension.
		path = pathStart == std::string::npos ? std::string() : path.substr(pathStart);
	}
	// Without a slash find_last_of returns npos, and npos + 1 wraps to 0, so the whole path is the
	// segment.
	const std::string segment = path.substr(path.find_last_of('/') + 1);
	const size_t dot = segment.rfind('.');
	if (dot == std::string::npos)
		return ".svg";
	const std::string extension = segment.substr(dot + 1);
	const bool usable = !extension.empty() && extension.size() <= maxExtensionLength &&
			    std::all_of(extension.begin(), extension.end(), [](char c) {
				    return std::isalnum(static_cast<unsigned char>(c));
			    });
	return usable ? "." + extension : ".svg";
}

bool StartsWith(const std::string &text, const std::string &prefix, size_t offset = 0)
{
	// The size check comes first because compare throws when offset lies beyond the end of text.
	return text.size() >= offset + prefix.size() &&
	       text.compare(offset, prefix.size(), prefix) == 0;
}

// Whether the file begins as a picture the icons may be: PNG, JPEG, GIF, BMP, WebP, ICO
// or an SVG document.
bool LooksLikeImage(const std::string &path)
{
	FILE *file = fopen(path.c_str(), "rb");
	if (!file)
		return false;
	std::string head(4096, '\0');
	// Cut to the bytes really read, so a short file is not judged by the zero padding; an empty
	// file matches nothing below.
	head.resize(fread(&head[0], 1, head.size(), file));
	fclose(file);

	// The WebP name sits at offset 8, after "RIFF" and a four-byte size. The ICO signature is
	// built with an explicit length, since as a C string it would end at its first NUL and the
	// empty prefix would match every file.
	if (StartsWith(head, "\x89PNG\r\n\x1a\n") || StartsWith(head, "\xff\xd8\xff") ||
	    StartsWith(head, "GIF87a") || StartsWith(head, "GIF89a") || StartsWith(head, "BM") ||
	    (StartsWith(head, "RIFF") && StartsWith(head, "WEBP", 8)) ||
	    StartsWith(head, std::string("\0\0\1\0", 4)))
		return true;
	// An SVG may open with a UTF-8 byte order mark and blanks. Its "<svg" has to lie within the
	// 4096 bytes read, after any XML declaration or comment.
	size_t start = StartsWith(head, "\xef\xbb\xbf") ? 3 : 0;
	start = head.find_first_not_of(" \t\r\n", start);
	return start != std::string::npos && head[start] == '<' &&
	       head.find("<svg", start) != std::string::npos;
}

bool FileExists(const std::string &path)
{
	return os_file_exists(path.c_str());
}

} // namespace

InteractionsManager::InteractionsManager() = default;

InteractionsManager::~InteractionsManager()
{
	Stop();
}

bool InteractionsManager::LoadModuleList(const std::string &reply)
{
	// Parsing into a local list leaves the current modules and their icon fetch untouched when the
	// reply is refused.
	ModuleList parsed;
	if (!ParseModuleList(reply, parsed))
		return false;
	TakeModules(std::move(parsed));
	return true;
}

bool InteractionsManager::ParseModuleList(const std::string &reply, ModuleList &parsed)
{
	// Cleared before the first check, so a refused reply leaves the caller an empty list and not
	// the previous content.
	parsed.clear();
	JsonRef root = JsonRef::Load(reply);
	if (!root) {
		blog(LOG_INFO, "[Interaction]:interactions module list failed-reply is not JSON");
		return false;
	}
	const char *status = JsonGetString(root.get(), "status");
	if (strcmp(status, "success") != 0) {
		blog(LOG_INFO, "[Interaction]:interactions module list failed-%s", status);
		return false;
	}
	json_t *data = json_object_get(root.get(), "data");
	json_t *list = json_is_object(data) ? json_object_get(data, "modules") : nullptr;
	if (!json_is_array(list)) {
		blog(LOG_INFO, "[Interaction]:interactions module list failed-no module array");
		return false;
	}

	std::set<std::string> codes;
	size_t index = 0;
	json_t *entry = nullptr;
	json_array_foreach(list, index, entry)
	{
		// Counts the modules taken, not the entries seen, so left-out entries do not use up the
		// limit.
		if (parsed.size() == maxModules) {
			blog(LOG_WARNING,
			     "[Interaction]:the module list holds %zu entries; the first %zu modules "
			     "are taken",
			     json_array_size(list), maxModules);
			break;
		}
		// A left-out entry keeps its index: the ids of the others stay as the service
		// gave them.
		const char *problem = nullptr;
		const std::string code = JsonGetString(entry, "code");
		// The first check that hits names the problem. The code is registered before the address
		// is checked, so an entry without actionUrl still claims its code against later ones.
		if (json_is_null(entry))
			problem = "null";
		else if (!json_is_object(entry))
			problem = "not an object";
		else if (code.empty())
			problem = "no code";
		else if (!codes.insert(code).second)
			problem = "its code is an earlier module's";
		else if (!*JsonGetString(entry, "actionUrl"))
			problem = "no page address";
		if (problem) {
			blog(LOG_INFO, "[InteractionModule]: module %zu left out: %s", index,
			     problem);
			continue;
		}
		auto module = std::make_shared<InteractionModule>();
		module->activeIconUrl = JsonGetString(entry, "activeIconUrl");
		module->iconUrl = JsonGetString(entry, "iconUrl");
		module->actionUrl = JsonGetString(entry, "actionUrl");
		module->nameEN = JsonGetString(entry, "nameEN");
		module->nameCN = JsonGetString(entry, "nameCN");
		module->code = code;
		module->queryEnabled = strcmp(JsonGetString(entry, "queryEnabled"), "Y") == 0;
		module->moduleId = static_cast<int>(index);
		parsed.push_back(std::move(module));
	}
	// An empty array is a success too and yields an empty list.
	return true;
}

void InteractionsManager::TakeModules(ModuleList parsed)
{
	// Ids are only array indexes, so a path still queued for the old list could land on a
	// different module of the new one; StopIcons makes such paths stale before the swap.
	StopIcons();
	modules = std::move(parsed);
	listTooLarge = false;
}

void InteractionsManager::RefuseModuleList(bool tooLarge)
{
	listTooLarge = tooLarge && modules.empty();
}

void InteractionsManager::StartIconDownload(const std::string &folder)
{
	StopIcons();
	iconDir = folder;
	if (os_mkdirs(folder.c_str()) == MKDIR_ERROR) {
		blog(LOG_WARNING, "[InteractionModule]: Failed to create directory %s (%s)",
		     folder.c_str(), GetLastErrorText().c_str());
		return;
	}
	std::vector<IconJob> jobs;
	for (const auto &module : modules)
		jobs.push_back({module->moduleId, module->code, module->iconUrl,
				module->activeIconUrl});
	// The flag may be lowered only here, after StopIcons has joined the previous worker; otherwise
	// that worker would miss its stop. The new thread gets the generation by value, as StopIcons
	// has just raised it.
	iconStop.store(false);
	iconThread = std::make_unique<std::thread>(&InteractionsManager::IconThread, this,
						   std::move(jobs), folder, iconGeneration);
}

std::shared_ptr<const InteractionModule> InteractionsManager::FindModule(int moduleId) const
{
	for (const auto &module : modules) {
		if (module->moduleId == moduleId)
			return module;
	}
	return nullptr;
}

std::string InteractionsManager::MakeActionUrl(int moduleId, const std::string &channelId) const
{
	std::shared_ptr<const InteractionModule> module = FindModule(moduleId);
	if (!module)
		return std::string();
	if (!module->queryEnabled)
		return module->actionUrl;

	// The same ts goes into the hash and into the query, so the receiver can compute the hash
	// again from what it is sent.
	const std::string ts = std::to_string(GetCurrentTimestampMS());
	const std::string hash = GenerateMd5("teacher" + channelId + ts, false);
	// The values go before a fragment, after the address's own query if it has one.
	const size_t hashMark = module->actionUrl.find('#');
	// For example "page?a=1#top" becomes "page?a=1&channelId=...&hash=...&ts=...#top". Without a
	// '#', substr with npos keeps the whole address.
	std::string url = module->actionUrl.substr(0, hashMark);
	const std::string fragment =
	    hashMark == std::string::npos ? std::string() : module->actionUrl.substr(hashMark);
	if (url.find('?') == std::string::npos)
		url += '?';
	else if (url.back() != '?' && url.back() != '&')
		url += '&';
	return url + "channelId=" + urlEncode(channelId) + "&hash=" + hash + "&ts=" + ts +
	       fragment;
}

void InteractionsManager::Stop()
{
	HttpManager::Instance()->RemoveTask(listTaskId, true);
	listTaskId = 0;
	StopIcons();
	iconDir.clear();
	modules.clear();
}

void InteractionsManager::StopIcons()
{
	// The flag is raised before the lock is taken, so a worker that gets the lock afterwards sees
	// it and starts no download.
	iconStop.store(true);
	{
		// The worker registers its download under the lock after checking the flag, so
		// either it sees the flag or this sees its download.
		std::lock_guard<std::mutex> lock(downloadMutex);
		// The task is a local of DownloadIcon, which clears this pointer under the same lock
		// before the task is destroyed; cancelling under the lock therefore reaches a living
		// object.
		if (download)
			download->Cancel();
	}
	if (iconThread) {
		if (iconThread->joinable())
			iconThread->join();
		iconThread.reset();
	}
	// Paths the worker queued before it ended no longer belong to the list.
	++iconGeneration;
}

std::string InteractionsManager::MakeIconPath(const std::string &url, const std::string &folder,
					      const std::string &code, const std::string &suffix)
{
	return folder + "/icon_" + SafeCode(code) + SafeCode(suffix) + IconExtension(url);
}

// Worker thread: reads only its own copies of the addresses and codes.
void InteractionsManager::IconThread(std::vector<IconJob> jobs, std::string folder,
				     uint64_t generation)
{
	for (const IconJob &job : jobs) {
		if (iconStop.load())
			return;
		if (job.iconUrl.empty())
			continue;
		std::string normal = MakeIconPath(job.iconUrl, folder, job.code, "_normal");
		// A failed download falls back on a file already at that path, such as one from an earlier
		// fetch; only without one is the path empty.
		if (!DownloadIcon(job.iconUrl, normal) && !FileExists(normal))
			normal.clear();
		std::string active;
		if (!job.activeIconUrl.empty()) {
			active = MakeIconPath(job.activeIconUrl, folder, job.code, "_active");
			if (!DownloadIcon(job.activeIconUrl, active) && !FileExists(active))
				active.clear();
		}
		if (normal.empty() && active.empty())
			continue;
		const int moduleId = job.moduleId;
		// The paths are captured by value because the worker moves on before the queued call runs.
		QMetaObject::invokeMethod(
		    this,
		    [this, generation, moduleId, normal, active]() {
			    ApplyIconPaths(generation, moduleId, normal, active);
		    },
		    Qt::QueuedConnection);
	}
}

void InteractionsManager::ApplyIconPaths(uint64_t generation, int moduleId,
					 const std::string &normal, const std::string &active)
{
	// For example paths queued by fetch 1 are dropped once StopIcons has raised the number to 2.
	// Both this check and the increment run on the object's thread, so the counter needs no lock.
	if (generation != iconGeneration)
		return;
	for (const auto &module : modules) {
		if (module->moduleId != moduleId)
			continue;
		module->normalIconPath = normal;
		module->activeIconPath = active;
		Q_EMIT IconsChanged(moduleId);
		return;
	}
}

// Worker thread.
bool InteractionsManager::DownloadIcon(const std::string &url, const std::string &path)
{
	// The data goes to a temporary name and moves to its final one only after the picture check,
	// so a failed download does not overwrite an icon already there.
	const std::string temp = DownloadingPath(path);
	if (!RemoveStaleDownload(temp, iconLogTag))
		return false;

	HttpTask task(url, HttpMethod::Download);
	task.SetDownloadFile(temp, nullptr, nullptr);
	task.attempts = 1;
	task.timeoutSeconds = 30;
	task.maxDownloadBytes = maxIconBytes;
	{
		std::lock_guard<std::mutex> lock(downloadMutex);
		// Checked under the lock together with the registration; a stop between the two would
		// otherwise find no task to cancel.
		if (iconStop.load())
			return false;
		download = &task;
	}
	std::string text;
	bool ok = task.Perform(text);
	{
		std::lock_guard<std::mutex> lock(downloadMutex);
		download = nullptr;
	}
	if (ok && !LooksLikeImage(temp)) {
		ok = false;
		text = "not a picture";
		os_unlink(temp.c_str());
	}

	if (!ok) {
		// A cancelled download is expected during a stop and gets no warning.
		if (!iconStop.load())
			blog(LOG_WARNING, "%sdownload failed: %s", iconLogTag, text.c_str());
		KeepFailedDownload(temp, iconLogTag);
		return false;
	}
	return MoveDownloadIntoPlace(temp, path, iconLogTag);
}
