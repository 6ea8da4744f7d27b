#pragma once

#include <sys/types.h>

// CPU seconds (user and system) that a running process and every process below it have
// used so far, read from /proc. A process that ended takes its seconds with it.
double ProcessTreeCpuSeconds(pid_t root);

// The resident memory of one running process in MiB (0 when it is gone).
double ProcessMemoryMiB(pid_t pid);

// The resident memory of a running process and every process below it, in MiB: the sum of
// their resident set sizes, so a page they share counts in each (a proportional share would
// move with whatever else on the machine maps the same libraries).
double ProcessTreeMemoryMiB(pid_t root);
