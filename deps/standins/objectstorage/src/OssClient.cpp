/*
 * Holds what every upload of one client shares, its settings and its request gate, and hands both
 * to a new uploader for each upload.
 */
#include "alibabacloud/oss/OssClient.h"

#include "OssClientSettings.h"
#include "RequestGate.h"
#include "ResumableUploader.h"

namespace AlibabaCloud
{
namespace OSS
{

OssClient::OssClient(const std::string &endpoint, const std::string &accessKeyId,
		     const std::string &accessKeySecret, const ClientConfiguration &configuration)
    : settings(new OssClientSettings{OssEndpoint(endpoint, configuration.isCname), accessKeyId,
				     accessKeySecret, configuration}),
      gate(std::make_shared<RequestGate>())
{
}

OssClient::~OssClient() = default;

PutObjectOutcome OssClient::ResumableUploadObject(const UploadObjectRequest &request) const
{
	ResumableUploader uploader(*settings, gate, request);
	return uploader.Run();
}

// Closing the shared gate also ends uploads already running on other threads; new ones fail until
// EnableRequest.
void OssClient::DisableRequest()
{
	gate->Close();
}

void OssClient::EnableRequest()
{
	gate->Open();
}

} // namespace OSS
} // namespace AlibabaCloud
