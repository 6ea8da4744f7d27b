#pragma once

#include <cstddef>
#include <cstdint>

namespace AlibabaCloud
{
namespace OSS
{

// Called on the upload's worker threads as bytes go out: increment is the number of bytes
// since the previous call, transfered and total count the whole upload.
typedef void (*ProgressCallback)(size_t increment, int64_t transfered, int64_t total,
				 void *userData);

struct TransferProgress {
	ProgressCallback Handler = nullptr;
	void *UserData = nullptr;
};

} // namespace OSS
} // namespace AlibabaCloud
