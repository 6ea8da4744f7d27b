#pragma once

#include <fstream>

// Opens the run's log file in program data "korvolive-studio/logs" on the lent stream
// and routes libobs's log (and so every blog of the program) into it and to stderr.
// Keeps at most maxLogs log files; the oldest go first.
void SetEngineLogFile(std::fstream &stream, int maxLogs = 50);

// File name (without folder) of the run's log; empty before SetEngineLogFile.
const char *GetCurrentLog();
