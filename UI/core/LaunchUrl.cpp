#include "LaunchUrl.h"

#include <cstring>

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
