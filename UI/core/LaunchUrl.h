#pragma once

#include <string>

#include <util/config-file.h>

// The launch URL of this run (an argument that contains ":/"); empty without one.
extern std::string LaunchUrl;

// The last argument after the program name that contains ":/", or empty.
std::string FindLaunchUrl(int argc, char **argv);

// The value of key in a launch URL: the text after "key=" up to the next "&" or the end,
// for the first place where key stands whole (not as the tail of a longer key); empty
// when there is none.
std::string GetQueryValue(const std::string &text, const std::string &key);

// What a launch URL says about the sign-in.
struct LaunchSignIn {
	std::string channel;
	std::string password;
	// The launch URL as the program keeps it afterwards: the open platform's form stays
	// whole, the plain form keeps its tail.
	std::string url;
	// Where the password stands in the launch URL (npos without one).
	size_t passwordAt = std::string::npos;
};

// The open platform's launch URL has the host "pdn" ("korvolive://pdn?channelId=…" or
// "korvolive://pdn/start?…"; under the customer's host, "korvolive://cust.korvo.live/pdn?…")
// and carries the query values "channelId" and "passwd" (that key in any case). Any other
// is the plain form "scheme:/channel&password" (or "scheme://channel&password"): channel
// and password follow the scheme's slashes, split at the first "&"; without a "/" or an
// "&" both stay empty. A trailing "/", which browsers add, belongs to neither.
LaunchSignIn ParseLaunchSignIn(const std::string &url);

// The launch URL as the log may show it: every password in it replaced by "***". A
// password is the value of the key "passwd" in any case (or the plain form's tail).
std::string MaskLaunchUrl(const std::string &url);

// A launch URL comes from any web page: one longer than this, or whose channel or
// password is longer than that, is not used.
const size_t maxLaunchUrlLength = 2048;
const size_t maxLaunchValueLength = 256;

// Why the launch URL cannot be used, for the log: the value that is too long, or its own
// length, and its scheme; no value of it. Empty when it can be used.
std::string LaunchUrlRefusal(const std::string &url);

// The application credentials and client host of a run started by this launch URL, as
// defaults of the [URL] section (ClientAppId, ClientKey, ClientHost): the open platform's
// pair for the open platform's URL unless its host is the customer's, otherwise the usual
// pair. Nothing is saved.
void ApplyLaunchUrlCredentials(config_t *config, const std::string &url);
