/*
 * Stateless rules for an upload: part size and thread count from the file's size, the endpoint's
 * scheme, and which suffixes count as documents.
 */
#include "DocumentUploadRules.h"

#include <algorithm>
#include <cctype>

namespace
{
const uint64_t MiB = 1024 * 1024;
const char *const kDocumentSuffixes[] = {"ppt", "pptx", "doc", "docx", "pdf",  "xls", "xlsx",
					 "png", "bmp",	"webp", "tiff", "tif", "jpeg", "jpg"};
} // namespace

UploadPartPlan PlanUploadParts(int64_t fileSize)
{
	if (fileSize <= int64_t(MiB))
		return {MiB, 1};
	// Rounded down, so 100.9 MiB counts as 100 and still gets 2 threads.
	const uint64_t megabytes = uint64_t(fileSize) / MiB;
	if (megabytes <= 100)
		return {MiB, 2};
	if (megabytes <= 1024)
		return {std::max<uint64_t>(megabytes / 100, 1) * MiB, 3};
	// For 3000 MiB, 3000 / 1024 is 2, which gives 20 MiB parts.
	return {std::max<uint64_t>(megabytes / 1024, 1) * 10 * MiB, 3};
}

std::string NormalizeStorageEndpoint(const std::string &endpoint)
{
	std::string address = endpoint;
	if (address.find("http") == std::string::npos)
		address = "https://" + address;
	// "https:" does not contain "http:", so addresses already using it stay unchanged.
	for (size_t at = address.find("http:"); at != std::string::npos;
	     at = address.find("http:", at + 6))
		address.replace(at, 5, "https:");
	return address;
}

bool IsDocumentSuffix(const std::string &suffix)
{
	std::string lower = suffix;
	std::transform(lower.begin(), lower.end(), lower.begin(),
		       [](unsigned char c) { return char(std::tolower(c)); });
	return std::any_of(std::begin(kDocumentSuffixes), std::end(kDocumentSuffixes),
			   [&](const char *known) { return lower == known; });
}
