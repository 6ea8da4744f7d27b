/*
 * Looks up one key in an INI-style file named by an environment variable, reading line by line and
 * stopping at the first match.
 */
#include "RoomAddress.h"

#include <cstdlib>
#include <fstream>

namespace
{

std::string Trim(const std::string &text)
{
	size_t begin = text.find_first_not_of(" \t\r");
	size_t end = text.find_last_not_of(" \t\r");
	return begin == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);
}

} // namespace

std::string DefaultRoomAddress()
{
	const char *path = getenv("KORVOLIVE_ENDPOINTS");
	if (!path || !*path)
		return {};
	std::ifstream file(path);
	std::string line;
	bool inEndpoints = false;
	while (std::getline(file, line)) {
		line = Trim(line);
		if (!line.empty() && line.front() == '[') {
			// Any other section header switches the lookup off again, so the same key elsewhere is
			// ignored.
			inEndpoints = line == "[Endpoints]";
			continue;
		}
		// Only the first equals sign splits the line; later ones stay in the value.
		size_t equals = line.find('=');
		if (inEndpoints && equals != std::string::npos &&
		    Trim(line.substr(0, equals)) == "RtcRoom")
			return Trim(line.substr(equals + 1));
	}
	return {};
}
