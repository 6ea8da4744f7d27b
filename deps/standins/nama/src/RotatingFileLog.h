#pragma once

#include <cstdio>
#include <string>

// A log file that starts over in a new file past a size, keeping a number of files:
// "<path>" is the newest, "<path>.1" the one before, and so on.
class RotatingFileLog
{
public:
	~RotatingFileLog();

	bool Open(const std::string &path, long maxBytes, int maxFiles);
	void Close();
	bool IsOpen() const { return file != nullptr; }
	const std::string &Path() const { return path; }

	// One line with the local time in front.
	void Write(const char *level, const std::string &message);

private:
	void Rotate();

	std::FILE *file = nullptr;
	std::string path;
	long maxBytes = 0;
	int maxFiles = 1;
};
