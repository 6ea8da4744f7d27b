#pragma once

#include "safefile/SafeWrite.h"

#include <string>

struct config_data;
typedef struct config_data config_t;

// A libobs configuration file (sections of "key=value" lines) that is read with its damage
// set aside and saved through the checked writer.
//
// libobs writes a configuration only to the file it was opened from and does not check
// that write: on a full disk a small file becomes empty and the save reports success. So
// the configuration is opened from an in-memory file, libobs saves into that, and what it
// wrote goes to the real file through WriteFileSafely. GUI thread, like libobs's own
// configuration calls; saves of one configuration are made one at a time.
class SafeConfig
{
public:
	// What Open found at the path.
	enum class Found {
		Nothing,  // no file: an empty configuration
		Whole,    // every line read
		Mended,   // the readable lines are used; the file as it was is kept aside
		SetAside, // nothing could be read: the file is kept aside, the configuration empty
	};

	SafeConfig() = default;
	~SafeConfig();
	SafeConfig(const SafeConfig &) = delete;
	SafeConfig &operator=(const SafeConfig &) = delete;

	// Closes what is open, then opens the file at path. False when its folder cannot hold
	// it (a file stands where a folder of the path should be) or no configuration could be
	// made at all.
	bool Open(const std::string &path, const WriteOptions &options = {});
	void Close();
	// False when the file could not be written; the file saved before is kept then.
	bool Save();

	Found WhatWasFound() const { return found; }
	// The name the damaged file was kept as, when it was.
	const std::string &Aside() const { return aside; }
	const std::string &Path() const { return path; }
	config_t *Get() const { return config; }
	operator config_t *() const { return config; }

private:
	config_t *config = nullptr;
	int memory = -1;
	std::string path;
	std::string aside;
	WriteOptions options;
	Found found = Found::Nothing;
};

// Saves a configuration that a SafeConfig opened, found by its handle. False for a failed
// save and for a handle no SafeConfig holds (nothing is written then).
bool SaveConfigSafely(config_t *config);
