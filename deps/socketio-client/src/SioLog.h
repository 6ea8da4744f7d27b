#pragma once

#include <string>

// The library's lines in the program's log, tagged "[socket.io]".
namespace sio::detail
{

void LogInfo(const std::string &text);
void LogWarning(const std::string &text);
void LogDebug(const std::string &text);

} // namespace sio::detail
