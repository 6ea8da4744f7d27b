#pragma once

#include <string>
#include <utility>

namespace AlibabaCloud
{
namespace OSS
{

// Why a request failed: the service's error code, or "ClientError:<n>" for a failure on
// this side (n: the transfer library's code), with a message and the service's request id.
class OssError
{
public:
	OssError() = default;
	OssError(std::string code, std::string message, std::string requestId = std::string())
	    : code(std::move(code)), message(std::move(message)), requestId(std::move(requestId))
	{
	}

	const std::string &Code() const { return code; }
	const std::string &Message() const { return message; }
	const std::string &RequestId() const { return requestId; }

private:
	std::string code;
	std::string message;
	std::string requestId;
};

} // namespace OSS
} // namespace AlibabaCloud
