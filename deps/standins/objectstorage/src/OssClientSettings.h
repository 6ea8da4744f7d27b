#pragma once

#include "OssEndpoint.h"
#include "alibabacloud/oss/ClientConfiguration.h"

#include <string>

namespace AlibabaCloud
{
namespace OSS
{

// What every request of one client shares.
struct OssClientSettings {
	OssEndpoint endpoint;
	std::string accessKeyId;
	std::string accessKeySecret;
	ClientConfiguration configuration;
};

} // namespace OSS
} // namespace AlibabaCloud
