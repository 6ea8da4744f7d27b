#pragma once

// Installs a crash handler that writes a short report (signal, backtrace, the report
// arguments) into folder as "crash-<pid>-<time>.txt", then lets the process die as it
// would have. The folder is created when missing. flag is reserved and ignored.
void CreateExceptionDumpForRemote(const char *folder, int flag);

// Replaces the arguments written into every later report.
void UpdateReportDumpArgs(const char *args);
