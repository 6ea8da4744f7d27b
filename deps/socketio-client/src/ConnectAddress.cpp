/*
 * Turns the address a program gives into the one WebSocket URL the engine uses, or into an error
 * text. Parse cuts the string into scheme, authority and query, checks each part and returns at
 * the first problem with valid still false. The path is not carried over, as the endpoint path is
 * fixed.
 */
#include "ConnectAddress.h"

#include <cctype>

namespace sio::detail
{

namespace
{

bool IsUnreserved(unsigned char c)
{
	// ASCII only, whatever the locale says: a program that sets a single-byte locale
	// would otherwise pass bytes such as 0xE9 through unencoded.
	return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
	       c == '-' || c == '.' || c == '_' || c == '~';
}

std::string Lower(std::string s)
{
	for (char &c : s)
		c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
	return s;
}

} // namespace

std::string PercentEncode(const std::string &text)
{
	static const char hex[] = "0123456789ABCDEF";
	std::string out;
	out.reserve(text.size());
	for (unsigned char c : text) {
		if (IsUnreserved(c)) {
			out += static_cast<char>(c);
		} else {
			out += '%';
			// The byte 0xE9 gives the digits 14 and 9, written as %E9. The loop variable is
			// unsigned so that the shift cannot yield a negative index.
			out += hex[c >> 4];
			out += hex[c & 15];
		}
	}
	return out;
}

ConnectAddress ConnectAddress::Parse(const std::string &uri,
				     const std::map<std::string, std::string> &query)
{
	ConnectAddress a;
	size_t schemeEnd = uri.find("://");
	if (schemeEnd == std::string::npos) {
		a.error = "address without scheme";
		return a;
	}
	std::string scheme = Lower(uri.substr(0, schemeEnd));
	if (scheme != "https" && scheme != "wss") {
		// Only encrypted, verified connections are made.
		a.error = "unsupported scheme '" + scheme + "'";
		return a;
	}

	size_t authorityStart = schemeEnd + 3;
	size_t authorityEnd = uri.find_first_of("/?#", authorityStart);
	std::string authority = uri.substr(authorityStart, authorityEnd == std::string::npos
							       ? std::string::npos
							       : authorityEnd - authorityStart);
	if (authority.find('@') != std::string::npos) {
		a.error = "user information in address";
		return a;
	}

	std::string port = "443";
	if (!authority.empty() && authority[0] == '[') {
		size_t close = authority.find(']');
		if (close == std::string::npos) {
			a.error = "bad IPv6 address";
			return a;
		}
		// In "[::1]:8443" the bracket closes at index 4, so the host is "::1" and the port starts
		// at index 6.
		a.host = authority.substr(1, close - 1);
		if (close + 1 < authority.size()) {
			if (authority[close + 1] != ':') {
				a.error = "bad port";
				return a;
			}
			port = authority.substr(close + 2);
		}
	} else {
		size_t colon = authority.rfind(':');
		a.host = authority.substr(0, colon);
		if (colon != std::string::npos)
			port = authority.substr(colon + 1);
	}
	if (a.host.empty()) {
		a.error = "address without host";
		return a;
	}
	for (char c : a.host) {
		if (std::isspace(static_cast<unsigned char>(c)) || c == '%' || c == '/') {
			a.error = "bad host";
			return a;
		}
	}
	// The length and digit checks come first, so std::stoi can neither throw nor overflow. 70000
	// has five digits and is stopped by the upper limit.
	if (port.empty() || port.size() > 5 ||
	    port.find_first_not_of("0123456789") != std::string::npos || std::stoi(port) == 0 ||
	    std::stoi(port) > 65535) {
		a.error = "bad port";
		return a;
	}

	std::string extraQuery;
	// When '#' ends the authority, a later '?' belongs to the fragment and is no query.
	if (authorityEnd != std::string::npos && uri[authorityEnd] != '#') {
		size_t q = uri.find('?', authorityEnd);
		if (q != std::string::npos) {
			size_t hash = uri.find('#', q);
			extraQuery = uri.substr(q + 1, hash == std::string::npos ? std::string::npos
										 : hash - q - 1);
		}
	}

	// Only an IPv6 host still holds a colon here; its brackets were removed above and the URL
	// needs them back.
	bool ipv6 = a.host.find(':') != std::string::npos;
	std::string url = "wss://" + (ipv6 ? "[" + a.host + "]" : a.host) + ":" + port +
			  "/socket.io/?EIO=4&transport=websocket";
	if (!extraQuery.empty())
		url += "&" + extraQuery;
	// The address's own query is appended as written, while these names and values are encoded, so
	// an '&' inside a value cannot start a new parameter.
	for (const auto &pair : query)
		url += "&" + PercentEncode(pair.first) + "=" + PercentEncode(pair.second);
	a.webSocketUrl = std::move(url);
	a.valid = true;
	return a;
}

} // namespace sio::detail
