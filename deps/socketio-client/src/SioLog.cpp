/*
 * Passes each text to the program's log through one fixed "%s" format, so percent signs in it stay
 * literal.
 */
#include "SioLog.h"

#include <util/base.h>

namespace sio::detail
{

void LogInfo(const std::string &text)
{
	blog(LOG_INFO, "[socket.io] %s", text.c_str());
}

void LogWarning(const std::string &text)
{
	blog(LOG_WARNING, "[socket.io] %s", text.c_str());
}

void LogDebug(const std::string &text)
{
	blog(LOG_DEBUG, "[socket.io] %s", text.c_str());
}

} // namespace sio::detail
