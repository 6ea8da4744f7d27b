#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

// Collects the lines the library writes to the program log while it exists.
class LogCapture
{
public:
	LogCapture();
	~LogCapture();

	bool WaitForLine(const std::string &part,
			 std::chrono::milliseconds timeout = std::chrono::seconds(10));
	void Clear();
	std::vector<std::string> Lines() const;

	void Add(std::string line);

private:
	mutable std::mutex lock;
	std::condition_variable changed;
	std::vector<std::string> lines;
};
