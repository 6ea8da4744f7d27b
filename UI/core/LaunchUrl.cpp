#include "LaunchUrl.h"
#include "ServiceAddresses.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <regex>

#include <strings.h>

std::string LaunchUrl;

namespace
{

// The open platform's launch URL names it as its host: "korvolive://pdn?channelId=…".
const char *const openPlatformHost = "pdn";
const char *const passwordKey = "passwd";
const char *const maskText = "***";

// The first whole-key match of key in text, from position from on.
bool FindQueryValue(const std::string &text, const std::string &key, size_t from,
		    size_t &at, size_t &length)
{
	// The key must start the text or follow a character no key name holds, so that
	// "channelId" is not found inside "subchannelId".
	std::regex pattern("(?:^|[^A-Za-z0-9_])" + key + "=([^&]*)", std::regex::ECMAScript);
	std::smatch match;
	auto begin = text.begin() + std::min(from, text.size());
	auto flags = from == 0 ? std::regex_constants::match_default
			       : std::regex_constants::match_prev_avail |
					 std::regex_constants::match_not_bol;
	if (!std::regex_search(begin, text.end(), match, pattern, flags))
		return false;
	at = size_t(match.position(1)) + (begin - text.begin());
	length = size_t(match.length(1));
	return true;
}

bool SameHost(const std::string &a, const char *b)
{
	return strcasecmp(a.c_str(), b) == 0;
}

// The host and the first path segment of "scheme:/host/segment…" or
// "scheme://host/segment…" (the host ends at "/", "?" or "#"). False for a text without a
// scheme followed by a slash. In the plain form the host is "channel&password".
bool SplitLaunchUrl(const std::string &url, std::string &host, std::string &segment)
{
	const size_t colon = url.find(':');
	if (colon == std::string::npos || colon == 0 || !std::isalpha((unsigned char)url[0]))
		return false;
	for (size_t i = 1; i < colon; i++) {
		const unsigned char c = (unsigned char)url[i];
		if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
			return false;
	}
	size_t at = colon + 1;
	int slashes = 0;
	while (at < url.size() && url[at] == '/' && slashes < 2) {
		at++;
		slashes++;
	}
	if (slashes == 0)
		return false;
	const size_t hostEnd = std::min(url.find_first_of("/?#", at), url.size());
	host = url.substr(at, hostEnd - at);
	segment.clear();
	if (hostEnd < url.size() && url[hostEnd] == '/') {
		const size_t segmentEnd =
		    std::min(url.find_first_of("/?#", hostEnd + 1), url.size());
		segment = url.substr(hostEnd + 1, segmentEnd - hostEnd - 1);
	}
	return true;
}

bool IsCustomerUrl(const std::string &url)
{
	std::string host, segment;
	return SplitLaunchUrl(url, host, segment) &&
	       SameHost(host, ServiceAddresses::CustomerHostMarker);
}

// The open platform's form by its host, "pdn", or, under the customer's own host, by its
// path, "/pdn". Text elsewhere in the URL (a password holding "pdn") says nothing.
bool IsOpenPlatformUrl(const std::string &url)
{
	std::string host, segment;
	if (!SplitLaunchUrl(url, host, segment))
		return false;
	if (SameHost(host, openPlatformHost))
		return true;
	return SameHost(host, ServiceAddresses::CustomerHostMarker) && segment == openPlatformHost;
}

} // namespace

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
	size_t at = 0;
	size_t length = 0;
	if (!FindQueryValue(text, key, 0, at, length))
		return std::string();
	return text.substr(at, length);
}

LaunchSignIn ParseLaunchSignIn(const std::string &url)
{
	LaunchSignIn result;
	result.url = url;
	std::string text = url;
	if (!text.empty() && text.back() == '/')
		text.pop_back();

	if (IsOpenPlatformUrl(url)) {
		result.channel = GetQueryValue(text, "channelId");
		size_t length = 0;
		if (FindQueryValue(text, passwordKey, 0, result.passwordAt, length))
			result.password = text.substr(result.passwordAt, length);
		else
			result.passwordAt = std::string::npos;
		return result;
	}

	size_t slash = text.find('/');
	if (slash == std::string::npos)
		return result;
	// The usual "scheme://" form: the slashes that follow the first one are the scheme's
	// as well, not the start of the channel.
	size_t start = slash + 1;
	while (start < text.size() && text[start] == '/')
		start++;
	result.url = text.substr(start);
	size_t amp = result.url.find('&');
	if (amp == std::string::npos)
		return result;
	result.channel = result.url.substr(0, amp);
	result.password = result.url.substr(amp + 1);
	result.passwordAt = start + amp + 1;
	return result;
}

std::string MaskLaunchUrl(const std::string &url)
{
	std::string masked = url;
	LaunchSignIn signIn = ParseLaunchSignIn(url);
	size_t at = signIn.passwordAt;
	size_t length = signIn.password.size();
	if (at == std::string::npos && !IsOpenPlatformUrl(url)) {
		// A plain URL the sign-in cannot read may still carry a password after its "&".
		at = url.find('&');
		if (at != std::string::npos) {
			at++;
			length = url.size() - at - (url.back() == '/' ? 1 : 0);
		}
	}
	if (at != std::string::npos && length > 0)
		masked.replace(at, length, maskText);
	// Any further "passwd=" value is hidden as well, whichever form the URL has.
	size_t from = 0;
	while (FindQueryValue(masked, passwordKey, from, at, length)) {
		if (masked.compare(at, length, maskText) != 0)
			masked.replace(at, length, maskText);
		from = at + std::strlen(maskText);
	}
	return masked;
}

void ApplyLaunchUrlCredentials(config_t *config, const std::string &url)
{
	const bool openPlatform = !IsCustomerUrl(url) && IsOpenPlatformUrl(url);
	config_set_default_string(config, "URL", "ClientAppId",
				  openPlatform ? ServiceAddresses::OpenApiClientAppId
					       : ServiceAddresses::ClientAppId);
	config_set_default_string(config, "URL", "ClientKey",
				  openPlatform ? ServiceAddresses::OpenApiClientKey
					       : ServiceAddresses::ClientKey);
	std::string host = openPlatform ? ServiceAddresses::OpenApiEndpoint()
					: ServiceAddresses::ManagerEndpoint();
	config_set_default_string(config, "URL", "ClientHost", host.c_str());
}
