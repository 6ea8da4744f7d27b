#pragma once

#include <string>

// Before the application object exists: the process settings Qt WebEngine needs. As root
// (the engine will not start its sandbox then) the sandbox and the GPU are switched off
// through the engine's own environment variables; otherwise nothing changes. Returns the
// one line to log once the log is open, empty when nothing was set.
std::string PrepareWebEngineProcess();
