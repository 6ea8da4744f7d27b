/*
 * Gives the settings pages typed access to the engine profile and the global configuration.
 * Setters change the configuration in memory and mark it; Save then writes just the marked ones,
 * so a change without a Save may not reach the disk. Without a profile, reads return zero, false
 * or empty text and writes do nothing. The Initial pair stands apart: it is static and uses
 * neither the marks nor Save.
 */
#include "SettingsStore.h"
#include "InitialConfig.h"
#include "OBSApp.h"

#include <enginekit/LiveCoreEngine.h>
#include <safefile/SafeConfig.h>

namespace
{

// Building a std::string from a null pointer is undefined, so a missing value becomes an empty
// string.
std::string Text(const char *value)
{
	return value ? value : "";
}

} // namespace

SettingsStore::SettingsStore(int outputMode)
    : profile(LiveCoreEngine::GetEngine()->Config()),
      videoSection(outputMode == OutputModeRTC ? "RtcOutput" : "SimpleOutput")
{
}

// True only for a value set in the profile itself; the getters below also fall back to the default
// and cannot tell the two apart.
bool SettingsStore::Stored(const char *section, const char *key) const
{
	return profile && config_has_user_value(profile, section, key);
}

uint64_t SettingsStore::UInt(const char *section, const char *key) const
{
	return profile ? config_get_uint(profile, section, key) : 0;
}

uint64_t SettingsStore::DefaultUInt(const char *section, const char *key) const
{
	return profile ? config_get_default_uint(profile, section, key) : 0;
}

int64_t SettingsStore::Int(const char *section, const char *key) const
{
	return profile ? config_get_int(profile, section, key) : 0;
}

// Skips any stored value, which lets a page replace one that is out of range.
int64_t SettingsStore::DefaultInt(const char *section, const char *key) const
{
	return profile ? config_get_default_int(profile, section, key) : 0;
}

bool SettingsStore::Bool(const char *section, const char *key) const
{
	return profile && config_get_bool(profile, section, key);
}

std::string SettingsStore::String(const char *section, const char *key) const
{
	return profile ? Text(config_get_string(profile, section, key)) : std::string();
}

std::string SettingsStore::DefaultString(const char *section, const char *key) const
{
	return profile ? Text(config_get_default_string(profile, section, key)) : std::string();
}

void SettingsStore::SetUInt(const char *section, const char *key, uint64_t value)
{
	if (profile) {
		config_set_uint(profile, section, key, value);
		// Marked even when the value equals the old one, so the next Save writes in that case too.
		profileChanged = true;
	}
}

void SettingsStore::SetInt(const char *section, const char *key, int64_t value)
{
	if (profile) {
		config_set_int(profile, section, key, value);
		profileChanged = true;
	}
}

void SettingsStore::SetBool(const char *section, const char *key, bool value)
{
	if (profile) {
		config_set_bool(profile, section, key, value);
		profileChanged = true;
	}
}

void SettingsStore::SetString(const char *section, const char *key, const std::string &value)
{
	if (profile) {
		config_set_string(profile, section, key, value.c_str());
		profileChanged = true;
	}
}

std::string SettingsStore::GlobalString(const char *section, const char *key) const
{
	config_t *global = App()->GetGlobalConfig();
	return global ? Text(config_get_string(global, section, key)) : std::string();
}

void SettingsStore::SetGlobalString(const char *section, const char *key,
				    const std::string &value)
{
	// Fetched anew at each use and not held like the profile; without it the write is dropped and
	// nothing is marked.
	if (config_t *global = App()->GetGlobalConfig()) {
		config_set_string(global, section, key, value.c_str());
		globalChanged = true;
	}
}

void SettingsStore::Save()
{
	// Only the files this store changed: a change reaches the disk, which costs a sync.
	// A failed save keeps the previous file whole and tells the host (once).
	if (profileChanged)
		LiveCoreEngine::GetEngine()->SaveProfile();
	if (globalChanged) {
		if (config_t *global = App()->GetGlobalConfig())
			SaveConfigSafely(global);
	}
	// Cleared whatever the outcome, so another Save writes only after a further set call.
	profileChanged = globalChanged = false;
}

std::string SettingsStore::Initial(const char *key)
{
	return GetInitialConfigValue(key);
}

// The result goes back to the caller, since Save plays no part here and cannot report the failure.
bool SettingsStore::SetInitial(const char *key, const std::string &value)
{
	return SetInitialConfigValue(key, value);
}
