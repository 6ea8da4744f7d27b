#pragma once

#include <string>

// "korvolive-studio/InitialConfig.ini": key=value lines read before Qt and libobs start.
// Keys compare exactly; the first "=" splits a line; lines without "=" are kept as they
// are on rewrite and ignored on reading.

// The value of key, empty when the file, the key or its value is missing.
std::string GetInitialConfigValue(const std::string &key);

// Sets every line of key to value (appending a line when none matched). The file is
// written to a temporary file first and renamed over the old one, so a crash mid-write
// never leaves it half written. Returns false when it could not be written.
bool SetInitialConfigValue(const std::string &key, const std::string &value);

// A file that is there but cannot be read (a folder, no permission, a read error) would
// keep every setting at its default and every change from being saved: it is kept aside
// as "InitialConfig.ini.bad" and the host is told (SetAside.h). Called once the run's log
// and file notices are set up.
void SetAsideUnreadableInitialConfig();
