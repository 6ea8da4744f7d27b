#include "DocumentUploadRules.h"

#include <algorithm>

namespace
{
const uint64_t MiB = 1024 * 1024;
}

UploadPartPlan PlanUploadParts(int64_t fileSize)
{
	if (fileSize <= int64_t(MiB))
		return {MiB, 1};
	const uint64_t megabytes = uint64_t(fileSize) / MiB;
	if (megabytes <= 100)
		return {MiB, 2};
	if (megabytes <= 1024)
		return {std::max<uint64_t>(megabytes / 100, 1) * MiB, 3};
	return {std::max<uint64_t>(megabytes / 1024, 1) * 10 * MiB, 3};
}

std::string NormalizeStorageEndpoint(const std::string &endpoint)
{
	std::string address = endpoint;
	if (address.find("http") == std::string::npos)
		address = "https://" + address;
	for (size_t at = address.find("http:"); at != std::string::npos;
	     at = address.find("http:", at + 6))
		address.replace(at, 5, "https:");
	return address;
}
