#pragma once

#include <cstdint>
#include <string>
#include <vector>

class XcbConnection;

struct MonitorInfo {
	std::string name;
	int16_t x = 0;
	int16_t y = 0;
	uint16_t width = 0;
	uint16_t height = 0;
	bool primary = false;
};

// The monitors RandR reports, in the order Qt lists its screens: the primary monitor
// first, the others in the server's order. Without RandR 1.5 monitors, the whole root
// window is the one monitor.
std::vector<MonitorInfo> ListMonitors(XcbConnection &x);
