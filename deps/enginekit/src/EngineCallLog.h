#pragma once

#include <string>
#include <vector>

// The record of engine calls that tests read through EngineProbe. Off until a test
// starts it; safe from any thread.
void RecordEngineCall(const std::string &call);
void StartEngineCallLog();
std::vector<std::string> EngineCallLogCopy();
void ClearEngineCallLog();
