#pragma once

#include "alibabacloud/oss/ClientConfiguration.h"
#include "alibabacloud/oss/PutObjectOutcome.h"
#include "alibabacloud/oss/UploadObjectRequest.h"

#include <memory>
#include <string>

namespace AlibabaCloud
{
namespace OSS
{

struct OssClientSettings;
class RequestGate;

// A client of the storage service at one endpoint ("host[:port]" with or without a
// scheme), signing its requests with one access key.
class OssClient
{
public:
	OssClient(const std::string &endpoint, const std::string &accessKeyId,
		  const std::string &accessKeySecret, const ClientConfiguration &configuration);
	~OssClient();

	OssClient(const OssClient &) = delete;
	OssClient &operator=(const OssClient &) = delete;

	// Blocks until the upload has ended. A file no larger than the part size goes up in one
	// request, a larger one in parts on the request's number of threads, with a checkpoint.
	PutObjectOutcome ResumableUploadObject(const UploadObjectRequest &request) const;

	// Any thread: every request in flight ends at once and later ones fail, until
	// EnableRequest.
	void DisableRequest();
	void EnableRequest();

private:
	std::unique_ptr<OssClientSettings> settings;
	std::shared_ptr<RequestGate> gate;
};

} // namespace OSS
} // namespace AlibabaCloud
