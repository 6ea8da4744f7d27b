#pragma once

#include <map>
#include <string>

namespace sio::detail
{

// Where the engine connects: the WebSocket address of the Engine.IO endpoint built from
// the address the program gives ("https://host[:port][/path][?query]") and its query.
struct ConnectAddress {
	bool valid = false;
	std::string error;
	std::string host;         // without brackets, for TLS name checks
	std::string webSocketUrl; // wss://host:port/socket.io/?EIO=4&transport=websocket&...

	static ConnectAddress Parse(const std::string &uri,
				    const std::map<std::string, std::string> &query);
};

// RFC 3986 percent-encoding; unreserved characters stay as they are.
std::string PercentEncode(const std::string &text);

} // namespace sio::detail
