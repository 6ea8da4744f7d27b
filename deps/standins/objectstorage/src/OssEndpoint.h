#pragma once

#include <map>
#include <string>

namespace AlibabaCloud
{
namespace OSS
{

// Where a bucket's objects are addressed: "scheme://host[:port]". An IP address takes the
// bucket into the path (https://127.0.0.1:8443/bucket/key), a domain name into the host
// (https://bucket.example.com/key), a custom domain (CNAME) neither.
class OssEndpoint
{
public:
	OssEndpoint(const std::string &endpoint, bool isCname);

	// Query values are percent-encoded here; a value-less parameter ("uploads") is given
	// with an empty value.
	std::string ObjectUrl(const std::string &bucket, const std::string &key,
			      const std::map<std::string, std::string> &query) const;
	bool PathStyle() const { return pathStyle; }

private:
	std::string scheme;
	std::string host;
	bool pathStyle = false;
	bool isCname = false;
};

} // namespace OSS
} // namespace AlibabaCloud
