/*
 * Splits an endpoint into scheme and host once, decides from the host where the bucket name goes,
 * and builds object URLs from that. The port stays part of the host.
 */
#include "OssEndpoint.h"
#include "OssSignature.h"

#include <arpa/inet.h>

namespace AlibabaCloud
{
namespace OSS
{

namespace
{

std::string HostName(const std::string &host)
{
	// Brackets mark an IPv6 address, whose own colons must not be taken for the port: "[::1]:8443"
	// gives "::1".
	if (!host.empty() && host[0] == '[') {
		size_t close = host.find(']');
		return close == std::string::npos ? host : host.substr(1, close - 1);
	}
	size_t colon = host.rfind(':');
	return colon == std::string::npos ? host : host.substr(0, colon);
}

bool IsIpAddress(const std::string &name)
{
	unsigned char buffer[16];
	return inet_pton(AF_INET, name.c_str(), buffer) == 1 ||
	       inet_pton(AF_INET6, name.c_str(), buffer) == 1;
}

} // namespace

OssEndpoint::OssEndpoint(const std::string &endpoint, bool isCname) : isCname(isCname)
{
	std::string rest = endpoint;
	size_t separator = rest.find("://");
	if (separator == std::string::npos) {
		scheme = "http";
	} else {
		scheme = rest.substr(0, separator);
		rest = rest.substr(separator + 3);
	}
	// Anything after the host is dropped; without a slash find gives npos and substr takes all the
	// rest.
	host = rest.substr(0, rest.find('/'));
	pathStyle = !isCname && IsIpAddress(HostName(host));
}

std::string OssEndpoint::ObjectUrl(const std::string &bucket, const std::string &key,
				   const std::map<std::string, std::string> &query) const
{
	std::string url = scheme + "://";
	if (isCname || pathStyle)
		url += host;
	else
		url += bucket + "." + host;
	if (pathStyle)
		url += "/" + bucket;
	url += "/" + PercentEncode(key, true);
	// The first parameter follows '?', later ones '&'; uploads with an empty value gives just
	// "?uploads".
	char separator = '?';
	for (const auto &parameter : query) {
		url += separator + PercentEncode(parameter.first, false);
		if (!parameter.second.empty())
			url += "=" + PercentEncode(parameter.second, false);
		separator = '&';
	}
	return url;
}

} // namespace OSS
} // namespace AlibabaCloud
