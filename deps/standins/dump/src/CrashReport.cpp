#include "dump.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// Everything the handler needs is prepared ahead: it may only use async-signal-safe calls.
char reportFolder[1024];
char reportArgs[2][1024];
std::atomic<int> currentArgs{0};
std::atomic<bool> installed{false};
char alternateStack[64 * 1024];

const int handledSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

void WriteText(int fd, const char *text)
{
	size_t left = strlen(text);
	while (left > 0) {
		ssize_t written = write(fd, text, left);
		if (written <= 0)
			return;
		text += written;
		left -= static_cast<size_t>(written);
	}
}

// Formats an unsigned number without stdio; returns a pointer into digits.
const char *FormatNumber(char (&digits)[32], unsigned long value)
{
	int pos = sizeof(digits) - 1;
	digits[pos] = '\0';
	do {
		digits[--pos] = static_cast<char>('0' + value % 10);
		value /= 10;
	} while (value && pos > 0);
	return digits + pos;
}

void WriteNumber(int fd, unsigned long value)
{
	char digits[32];
	WriteText(fd, FormatNumber(digits, value));
}

void AppendText(char *buffer, size_t size, const char *text)
{
	size_t used = strlen(buffer);
	size_t add = strlen(text);
	if (used + add + 1 <= size)
		memcpy(buffer + used, text, add + 1);
}

void AppendNumber(char *buffer, size_t size, unsigned long value)
{
	char digits[32];
	AppendText(buffer, size, FormatNumber(digits, value));
}

void HandleCrash(int signal)
{
	char path[1200] = "";
	AppendText(path, sizeof(path), reportFolder);
	AppendText(path, sizeof(path), "/crash-");
	AppendNumber(path, sizeof(path), static_cast<unsigned long>(getpid()));
	AppendText(path, sizeof(path), "-");
	AppendNumber(path, sizeof(path), static_cast<unsigned long>(time(nullptr)));
	AppendText(path, sizeof(path), ".txt");

	int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
	if (fd >= 0) {
		WriteText(fd, "signal: ");
		WriteNumber(fd, static_cast<unsigned long>(signal));
		WriteText(fd, " (");
		WriteText(fd, sigabbrev_np(signal) ? sigabbrev_np(signal) : "?");
		WriteText(fd, ")\narguments: ");
		WriteText(fd, reportArgs[currentArgs.load()]);
		WriteText(fd, "\nbacktrace:\n");
		void *frames[64];
		int count = backtrace(frames, 64);
		backtrace_symbols_fd(frames, count, fd);
		close(fd);
	}

	// Let the default action end the process with the original signal.
	::signal(signal, SIG_DFL);
	raise(signal);
}

} // namespace

void CreateExceptionDumpForRemote(const char *folder, int)
{
	if (!folder || strlen(folder) >= sizeof(reportFolder))
		return;
	snprintf(reportFolder, sizeof(reportFolder), "%s", folder);
	std::string partial;
	for (const char *p = folder; *p; ++p) {
		partial += *p;
		if (p[1] == '/' || p[1] == '\0')
			mkdir(partial.c_str(), 0700);
	}

	if (installed.exchange(true))
		return;
	// The first backtrace() loads the unwinder, which allocates: done here, not in the
	// handler, where the heap may be the thing that broke.
	void *warmUp[1];
	backtrace(warmUp, 1);
	stack_t stack{};
	stack.ss_sp = alternateStack;
	stack.ss_size = sizeof(alternateStack);
	sigaltstack(&stack, nullptr);

	struct sigaction action {};
	action.sa_handler = HandleCrash;
	action.sa_flags = SA_ONSTACK | SA_RESETHAND;
	sigemptyset(&action.sa_mask);
	for (int sig : handledSignals)
		sigaction(sig, &action, nullptr);
}

void UpdateReportDumpArgs(const char *args)
{
	// Write into the copy the handler is not reading, then switch over.
	int next = 1 - currentArgs.load();
	snprintf(reportArgs[next], sizeof(reportArgs[next]), "%s", args ? args : "");
	currentArgs.store(next);
}
