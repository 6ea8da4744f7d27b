#pragma once

#include <string>

// The local service's RTC room, "host:port": key "RtcRoom" of section [Endpoints] in the
// file that KORVOLIVE_ENDPOINTS names. Empty when the variable, the file or the key is
// missing.
std::string DefaultRoomAddress();
