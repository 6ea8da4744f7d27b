#pragma once

#include <cstdint>
#include <string>

// How a document goes up to the object storage: part size and upload threads by the
// file's size, and the storage endpoint as the upload uses it.

struct UploadPartPlan {
	uint64_t partSize;
	uint32_t threads;
};

// Up to 1 MiB: 1 MiB parts, 1 thread; up to 100 MiB (whole MiB counted): 1 MiB, 2
// threads; up to 1024 MiB: MiB / 100 MiB parts; beyond: (MiB / 1024) x 10 MiB; 3 threads.
UploadPartPlan PlanUploadParts(int64_t fileSize);

// "https://" in front of an endpoint that names no scheme, and "http:" made "https:".
std::string NormalizeStorageEndpoint(const std::string &endpoint);

// The suffixes the service converts: slides, text documents, spreadsheets, PDF and
// pictures. The whole suffix counts, in any case ("PPTX" is one, "pp" and "" are not).
bool IsDocumentSuffix(const std::string &suffix);
