#pragma once

#include <string>

// The launch URL of this run (an argument that contains ":/"); empty without one.
extern std::string LaunchUrl;

// The last argument after the program name that contains ":/", or empty.
std::string FindLaunchUrl(int argc, char **argv);

// The value of key in a launch URL: the text after "key=" up to the next "&" or the end,
// for the first place where key stands whole (not as the tail of a longer key); empty
// when there is none.
std::string GetQueryValue(const std::string &text, const std::string &key);
