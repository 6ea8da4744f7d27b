#pragma once

#include <string>

// The launch URL of this run (an argument that contains ":/"); empty without one.
extern std::string LaunchUrl;

// The last argument after the program name that contains ":/", or empty.
std::string FindLaunchUrl(int argc, char **argv);
