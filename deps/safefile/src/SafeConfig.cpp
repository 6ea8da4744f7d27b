/*
 * Gives libobs an in-memory copy of a configuration file to work on, so that a save replaces the
 * real file only through WriteFileSafely. Open reads and checks the file, keeps damaged content
 * aside and opens the configuration from the memory file; Save has libobs write there, reads the
 * bytes back and stores them. A registry shared by all instances maps each open config_t to its
 * owner, so that SaveConfigSafely can work from the bare pointer.
 */
#include "safefile/SafeConfig.h"
#include "FileBytes.h"
#include "safefile/SetAside.h"
#include "safefile/TextRepair.h"

#include <util/base.h>
#include <util/config-file.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

#include <sys/mman.h>
#include <unistd.h>

namespace
{

std::mutex registryMutex;
std::map<config_t *, SafeConfig *> registry;

std::string MemoryPath(int fd)
{
	// Opening this path reaches the same memory file as long as fd is open, which is why the
	// descriptor is held until Close.
	return "/proc/self/fd/" + std::to_string(fd);
}

bool ReadAll(int fd, std::string &bytes)
{
	bytes.clear();
	char buffer[65536];
	off_t offset = 0;
	for (;;) {
		// pread takes its own offset, so reading starts at 0 wherever earlier writes left the
		// descriptor.
		ssize_t count = pread(fd, buffer, sizeof(buffer), offset);
		if (count < 0) {
			if (errno == EINTR)
				continue;
			return false;
		}
		if (count == 0)
			return true;
		bytes.append(buffer, size_t(count));
		offset += count;
	}
}

} // namespace

SafeConfig::~SafeConfig()
{
	Close();
}

bool SafeConfig::Open(const std::string &filePath, const WriteOptions &writeOptions)
{
	Close();
	path = filePath;
	options = writeOptions;
	aside.clear();

	std::string text;
	int code = 0;
	if (ReadWholeFile(path, text, &code)) {
		// CheckIniText may rewrite text, so the bytes as read are saved for the copy kept aside.
		const std::string original = text;
		switch (CheckIniText(text)) {
		case TextState::Whole:
			found = Found::Whole;
			break;
		case TextState::Mended:
			found = Found::Mended;
			aside = CopyFileAside(path, original, options.shownName);
			break;
		case TextState::Unreadable:
			found = Found::SetAside;
			text.clear();
			aside = MoveFileAside(path, options.shownName);
			break;
		}
	} else if (code == ENOENT) {
		// A missing file is no error: the configuration starts empty.
		found = Found::Nothing;
	} else if (code == ENOTDIR || code == ENAMETOOLONG || code == ELOOP) {
		// The folder itself cannot hold the file: it could never be saved.
		blog(LOG_ERROR, "[file]: '%s' cannot be opened: %s", path.c_str(),
		     std::strerror(code));
		return false;
	} else {
		// A folder, or a file that cannot be read: nothing of it can be used.
		found = Found::SetAside;
		aside = MoveFileAside(path, options.shownName);
	}

	memory = memfd_create("config", MFD_CLOEXEC);
	if (memory < 0 || !WriteAll(memory, text) ||
	    config_open(&config, MemoryPath(memory).c_str(), CONFIG_OPEN_EXISTING) !=
		CONFIG_SUCCESS) {
		blog(LOG_ERROR, "[file]: no configuration could be made for '%s'", path.c_str());
		Close();
		return false;
	}
	std::lock_guard<std::mutex> lock(registryMutex);
	registry[config] = this;
	return true;
}

void SafeConfig::Close()
{
	if (config) {
		std::lock_guard<std::mutex> lock(registryMutex);
		// The entry goes before config_close, so no later lookup finds a closed pointer.
		registry.erase(config);
	}
	config_close(config);
	config = nullptr;
	if (memory >= 0)
		close(memory);
	memory = -1;
}

bool SafeConfig::Save()
{
	if (!config)
		return false;
	// libobs truncates the in-memory file and writes the whole configuration into it.
	std::string text;
	if (config_save(config) != CONFIG_SUCCESS || !ReadAll(memory, text)) {
		blog(LOG_ERROR, "[file]: the configuration '%s' could not be written out",
		     path.c_str());
		return false;
	}
	return WriteFileSafely(path, text, options);
}

bool SaveConfigSafely(config_t *config)
{
	SafeConfig *owner = nullptr;
	{
		std::lock_guard<std::mutex> lock(registryMutex);
		auto found = registry.find(config);
		if (found != registry.end())
			owner = found->second;
	}
	if (!owner) {
		if (config)
			blog(LOG_ERROR, "[file]: a configuration of unknown origin is not saved");
		return false;
	}
	// The registry lock is already released here, so the owner must stay open until Save returns.
	return owner->Save();
}
