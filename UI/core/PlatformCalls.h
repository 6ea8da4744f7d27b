#pragma once

#include <string>

// The few system calls the program makes directly, in their Linux forms.

// The text of the calling thread's last system error (errno); empty for none.
std::string GetLastErrorText();

// Desktop composition cannot be switched on this platform: every call does nothing.
void SetAeroEnabled(bool enable);

// (major << 8) | minor of the Windows version; 0 on this platform, which hides the
// options that depend on it.
int GetWindowsVersion();

// The whole string as wide characters. The text is UTF-8 here, whatever the code page.
std::wstring MultiByteToWideString(const std::string &text, unsigned int codePage);

// Makes a file readable and writable by its owner only (mode 0600); 0 on success, -1 on
// failure or for an empty path.
int MakeFileUserWritable(const std::string &utf8Path);
