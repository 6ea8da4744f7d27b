#include "PlatformCalls.h"

#include <QString>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

std::string GetLastErrorText()
{
	int code = errno;
	if (code == 0)
		return std::string();
	char buffer[256] = {};
	// The GNU form returns the message, which need not lie in the buffer.
	const char *text = strerror_r(code, buffer, sizeof(buffer));
	return text ? std::string(text) : std::string();
}

void SetAeroEnabled(bool)
{
	// No desktop composition switch exists under X11: nothing to load, nothing to do.
}

int GetWindowsVersion()
{
	return 0;
}

std::wstring MultiByteToWideString(const std::string &text, unsigned int)
{
	if (text.empty())
		return std::wstring();
	return QString::fromUtf8(text.data(), int(text.size())).toStdWString();
}

int MakeFileUserWritable(const std::string &utf8Path)
{
	if (utf8Path.empty())
		return -1;
	return chmod(utf8Path.c_str(), S_IRUSR | S_IWUSR);
}
