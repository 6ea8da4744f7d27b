#pragma once

#include <sys/types.h>

// CPU seconds (user and system) that a running process and every process below it have
// used so far, read from /proc. A process that ended takes its seconds with it.
double ProcessTreeCpuSeconds(pid_t root);
