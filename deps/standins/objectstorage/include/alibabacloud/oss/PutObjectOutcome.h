#pragma once

#include "alibabacloud/oss/OssError.h"

#include <string>
#include <utility>

namespace AlibabaCloud
{
namespace OSS
{

// What the service answered to a finished upload: the object's ETag and the reply body,
// which is the server callback's own answer when the upload asked for a callback.
class PutObjectResult
{
public:
	PutObjectResult() = default;
	PutObjectResult(std::string eTag, std::string content)
	    : eTag(std::move(eTag)), content(std::move(content))
	{
	}

	const std::string &ETag() const { return eTag; }
	const std::string &Content() const { return content; }

private:
	std::string eTag;
	std::string content;
};

class PutObjectOutcome
{
public:
	explicit PutObjectOutcome(PutObjectResult result) : success(true), value(std::move(result))
	{
	}
	explicit PutObjectOutcome(OssError error) : success(false), failure(std::move(error)) {}

	bool isSuccess() const { return success; }
	const OssError &error() const { return failure; }
	const PutObjectResult &result() const { return value; }

private:
	bool success;
	PutObjectResult value;
	OssError failure;
};

} // namespace OSS
} // namespace AlibabaCloud
