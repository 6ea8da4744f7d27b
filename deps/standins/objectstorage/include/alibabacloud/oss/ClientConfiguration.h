#pragma once

#include <string>

namespace AlibabaCloud
{
namespace OSS
{

// How a client reaches the storage service.
class ClientConfiguration
{
public:
	ClientConfiguration() = default;

	// Peer and host name are verified against caFile (a PEM bundle; empty: the system's).
	bool verifySSL = true;
	std::string caFile;
	// The endpoint is the bucket's own domain: the bucket is named neither in the host nor
	// in the path.
	bool isCname = false;
	// A request fails when it moves no byte for this long, and a connect that takes longer.
	long requestTimeoutMs = 10000;
	long connectTimeoutMs = 5000;
	// Further tries of a request that failed on the network or with a server error.
	int maxErrorRetry = 3;
};

} // namespace OSS
} // namespace AlibabaCloud
