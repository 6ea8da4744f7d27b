#include "LaunchUrl.h"
#include "ServiceAddresses.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include <strings.h>

std::string LaunchUrl;

namespace
{

// The open platform's launch URL names it as its host: "korvolive://pdn?channelId=…".
const char *const openPlatformHost = "pdn";
const char *const channelKey = "channelId";
const char *const passwordKey = "passwd";
const char *const maskText = "***";
// The most of a refused launch URL's scheme that its log line shows.
const size_t schemeShown = 32;

enum class KeyCase { Exact, Any };

bool IsKeyCharacter(char c)
{
	return std::isalnum((unsigned char)c) || c == '_';
}

// The first whole-key match of key in text, from position from on: the key must start the
// text or follow a character no key name holds (so that "channelId" is not found inside
// "subchannelId") and be followed by "="; its value runs to the next "&" or the end. One
// plain pass over the text, whatever its length.
bool FindQueryValue(const std::string &text, const char *key, KeyCase keyCase, size_t from,
		    size_t &at, size_t &length)
{
	const size_t keyLength = std::strlen(key);
	for (size_t i = from; i + keyLength < text.size(); i++) {
		if (i > 0 && IsKeyCharacter(text[i - 1]))
			continue;
		const char *here = text.c_str() + i;
		const bool same = keyCase == KeyCase::Exact
				      ? std::strncmp(here, key, keyLength) == 0
				      : strncasecmp(here, key, keyLength) == 0;
		if (!same || text[i + keyLength] != '=')
			continue;
		at = i + keyLength + 1;
		length = std::min(text.find('&', at), text.size()) - at;
		return true;
	}
	return false;
}

// The password of a launch URL and every value the log must hide: the key "passwd" in any
// case. The sign-in and the log both ask here, so they never differ on which it is.
bool FindPasswordValue(const std::string &text, size_t from, size_t &at, size_t &length)
{
	return FindQueryValue(text, passwordKey, KeyCase::Any, from, at, length);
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
	if (key.empty() || !FindQueryValue(text, key.c_str(), KeyCase::Exact, 0, at, length))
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
		result.channel = GetQueryValue(text, channelKey);
		size_t length = 0;
		if (FindPasswordValue(text, 0, result.passwordAt, length))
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
	// Any further password value is hidden as well, whichever form the URL has.
	size_t from = 0;
	while (FindPasswordValue(masked, from, at, length)) {
		if (masked.compare(at, length, maskText) != 0)
			masked.replace(at, length, maskText);
		from = at + std::strlen(maskText);
	}
	return masked;
}

std::string LaunchUrlRefusal(const std::string &url)
{
	const LaunchSignIn signIn = ParseLaunchSignIn(url);
	const struct {
		const char *name;
		size_t length;
	} values[] = {{"channel", signIn.channel.size()}, {"password", signIn.password.size()}};
	std::string reason;
	for (const auto &value : values) {
		if (value.length > maxLaunchValueLength) {
			reason = std::string("its ") + value.name + " holds " +
				 std::to_string(value.length) + " characters, more than " +
				 std::to_string(maxLaunchValueLength);
			break;
		}
	}
	if (reason.empty() && url.size() > maxLaunchUrlLength)
		reason = "it holds " + std::to_string(url.size()) + " characters, more than " +
			 std::to_string(maxLaunchUrlLength);
	if (reason.empty())
		return reason;
	// Of the link itself only its scheme: the values are the host's.
	const std::string scheme = url.substr(0, std::min(url.find(':'), schemeShown));
	return "a \"" + scheme + "\" link: " + reason;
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
