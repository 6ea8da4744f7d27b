/*
 * Adds up CPU time and resident memory over a process and its descendants from the text files
 * under /proc. Both tree sums take one snapshot of the parent links and walk it from the root
 * down. The CPU sum uses the ticks in that snapshot, while the memory sum opens each status file
 * afterwards, so a process that ended in between adds nothing.
 */
#include "ProcessTreeCpu.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace
{

struct ProcessTimes {
	pid_t parent = 0;
	unsigned long long ticks = 0;
};

// The parent and the user and system ticks of one process; false when it is gone.
bool ReadStat(pid_t pid, ProcessTimes &times)
{
	char path[64];
	std::snprintf(path, sizeof(path), "/proc/%d/stat", int(pid));
	FILE *file = std::fopen(path, "r");
	if (!file)
		return false;
	char line[1024];
	const bool read = std::fgets(line, sizeof(line), file) != nullptr;
	std::fclose(file);
	// The command name may hold spaces and parentheses: the fields follow its last ')'.
	const char *fields = read ? std::strrchr(line, ')') : nullptr;
	if (!fields)
		return false;
	char state = 0;
	int parent = 0;
	// sscanf does not count the starred fields, so a full match returns 4.
	unsigned long long user = 0, system = 0;
	// state ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt utime stime
	if (std::sscanf(fields + 1, " %c %d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &state,
			&parent, &user, &system) != 4)
		return false;
	times.parent = parent;
	times.ticks = user + system;
	return true;
}

// Every process now, by its id.
std::map<pid_t, ProcessTimes> AllProcesses()
{
	std::map<pid_t, ProcessTimes> all;
	if (DIR *proc = opendir("/proc")) {
		while (dirent *entry = readdir(proc)) {
			char *end = nullptr;
			// "self" stops the conversion at its first letter and is skipped; "123" is read to its
			// end and taken.
			const long pid = std::strtol(entry->d_name, &end, 10);
			// A process that ends between readdir and ReadStat is left out.
			ProcessTimes times;
			if (end && *end == '\0' && pid > 0 && ReadStat(pid_t(pid), times))
				all[pid_t(pid)] = times;
		}
		closedir(proc);
	}
	return all;
}

} // namespace

double ProcessTreeCpuSeconds(pid_t root)
{
	const std::map<pid_t, ProcessTimes> all = AllProcesses();
	unsigned long long ticks = 0;
	std::vector<pid_t> tree{root};
	// The list grows while it is read: root 10 adds its child 11, which adds its own child 12. An
	// index stays valid when push_back moves the storage; an iterator would not.
	for (size_t i = 0; i < tree.size(); ++i) {
		auto found = all.find(tree[i]);
		if (found != all.end())
			ticks += found->second.ticks;
		for (const auto &process : all)
			if (process.second.parent == tree[i])
				tree.push_back(process.first);
	}
	// At 100 ticks a second, 250 ticks are 2.5 seconds.
	return double(ticks) / double(sysconf(_SC_CLK_TCK));
}

double ProcessMemoryMiB(pid_t pid)
{
	char path[64];
	std::snprintf(path, sizeof(path), "/proc/%d/status", int(pid));
	// Stays 0 when the file does not open or has no VmRSS line.
	unsigned long long resident = 0;
	if (FILE *file = std::fopen(path, "r")) {
		char line[256];
		while (std::fgets(line, sizeof(line), file))
			if (std::sscanf(line, "VmRSS: %llu kB", &resident) == 1)
				break;
		std::fclose(file);
	}
	return double(resident) / 1024.0;
}

double ProcessTreeMemoryMiB(pid_t root)
{
	const std::map<pid_t, ProcessTimes> all = AllProcesses();
	double mib = 0;
	std::vector<pid_t> tree{root};
	for (size_t i = 0; i < tree.size(); ++i) {
		mib += ProcessMemoryMiB(tree[i]);
		for (const auto &process : all)
			if (process.second.parent == tree[i])
				tree.push_back(process.first);
	}
	return mib;
}
