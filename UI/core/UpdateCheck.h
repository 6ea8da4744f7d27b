#pragma once

#include <util/config-file.h>

#include <cstdint>
#include <string>

// The version of this client.
extern const char *const ClientVersion;

// Results of the version check.
enum UpdateCheckCode {
	UpdateCheckAnswered = 0,
	UpdateCheckUnusable = 2,
	UpdateCheckFailed = 3,
};

// Asks the update service for the latest client, synchronously on the calling thread
// (3-second time-out), and keeps its answer as run-only defaults of the global
// configuration: General/LatestVersion, General/Description, General/UpdateRequired (the
// service marks an update the client must install with "required", or "project_required",
// "Y") and, from the client host's answer, URL/Download. The service is the [URL] Update
// address when that names the API host (an array of {version, description}), else the
// client host's package check. An answer larger than 64 KiB, or whose version cannot be
// read, is unusable.
UpdateCheckCode QueryLatestVersion(config_t *config);

// The client host's package check address.
std::string MakePackageCheckUrl(const std::string &host);

// Major, minor and patch of a version text split at its first and last ".": a missing
// part repeats its neighbour ("4.10" is 4, 10, 10; "5" is 5, 5, 5), each read as a
// decimal number up to the first character that is not a digit ("08" is 8, "1-beta" is
// 1, "0x5" is 0). False, with the three left as they were, when a part is larger than
// 2147483647.
bool ParseVersionNumbers(const std::string &text, uint32_t &major, uint32_t &minor,
			 uint32_t &patch);

// True when latest is newer than current, part by part; a latest version that cannot be
// read is not.
bool IsNewerVersion(const std::string &latest, const std::string &current);
