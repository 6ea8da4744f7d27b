#include "LaunchUrl.h"

#include <cstring>
#include <regex>

std::string LaunchUrl;

std::string FindLaunchUrl(int argc, char **argv)
{
	std::string url;
	for (int i = 1; i < argc; i++) {
		if (argv[i] && std::strstr(argv[i], ":/"))
			url = argv[i];
	}
	return url;
}

std::string GetQueryValue(const std::string &text, const std::string &key)
{
	// The key must start the text or follow a character no key name holds, so that
	// "channelId" is not found inside "subchannelId".
	std::regex pattern("(?:^|[^A-Za-z0-9_])" + key + "=([^&]*)", std::regex::ECMAScript);
	std::smatch match;
	if (!std::regex_search(text, match, pattern))
		return std::string();
	return match[1].str();
}
