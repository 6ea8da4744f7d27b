#pragma once

#include <util/config-file.h>

#include <cstdint>
#include <string>

// The stores the settings pages edit: the engine profile and global.ini (through libobs's
// configuration functions, each saved by Save when this store changed it) and
// InitialConfig.ini. A
// page reads a value when it loads and writes only when the host changes a control, so a
// dialog opened and closed untouched leaves every file as it was. Reads never write: a value
// that is missing or that no control offers shows as the profile's default and stays as it
// is stored. GUI thread.
class SettingsStore
{
public:
	// The video keys' section of the output mode: "RtcOutput" in RTC mode, else
	// "SimpleOutput".
	explicit SettingsStore(int outputMode);

	// False while the engine has no profile (it did not start): profile values then read
	// as empty or 0 and cannot be written.
	bool HasProfile() const { return profile != nullptr; }
	const char *VideoSection() const { return videoSection; }

	// The engine profile. Stored: the profile holds a value of its own (not its default).
	bool Stored(const char *section, const char *key) const;
	uint64_t UInt(const char *section, const char *key) const;
	uint64_t DefaultUInt(const char *section, const char *key) const;
	int64_t Int(const char *section, const char *key) const;
	int64_t DefaultInt(const char *section, const char *key) const;
	bool Bool(const char *section, const char *key) const;
	std::string String(const char *section, const char *key) const;
	std::string DefaultString(const char *section, const char *key) const;
	void SetUInt(const char *section, const char *key, uint64_t value);
	void SetInt(const char *section, const char *key, int64_t value);
	void SetBool(const char *section, const char *key, bool value);
	void SetString(const char *section, const char *key, const std::string &value);

	// global.ini.
	std::string GlobalString(const char *section, const char *key) const;
	void SetGlobalString(const char *section, const char *key, const std::string &value);

	// Saves the engine profile and global.ini, each only when this store changed it since
	// its last save.
	void Save();

	// InitialConfig.ini, read at the next start. False when it could not be written.
	static std::string Initial(const char *key);
	static bool SetInitial(const char *key, const std::string &value);

private:
	config_t *profile = nullptr;
	const char *videoSection;
	bool profileChanged = false;
	bool globalChanged = false;
};
