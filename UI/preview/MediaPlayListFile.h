#pragma once

#include <obs.h>

#include <string>

// The media play-lists of one account: "<configuration>/korvolive-studio/medias/<account>.json",
// one object whose keys are scene names, each {"play_mode": 0..3, "lists": [{"path": …}]}.
// The account comes from the service, so it is made a plain file name first.

// The file's path; empty when the account gives no name or the configuration folder is
// unknown.
std::string MediaPlayListPath(const std::string &account);

// The file's contents, or empty data (logged) when it cannot be read or parsed; null only
// without a path. The caller releases it.
obs_data_t *LoadMediaPlayList(const std::string &path);

// Writes the data through a temporary file that replaces the old one only when it is
// complete, so a crash while writing leaves the last good list. False (logged) on failure.
bool SaveMediaPlayList(obs_data_t *data, const std::string &path);
