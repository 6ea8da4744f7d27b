#include "alibabacloud/oss/Sdk.h"

#include <curl/curl.h>

#include <atomic>

namespace AlibabaCloud
{
namespace OSS
{

namespace
{
std::atomic<int> initCount{0};
}

// The transfer library counts its own set-ups, so each one here is matched by a clean-up.
void InitializeSdk()
{
	initCount.fetch_add(1);
	curl_global_init(CURL_GLOBAL_DEFAULT);
}

void ShutdownSdk()
{
	int count = initCount.load();
	while (count > 0 && !initCount.compare_exchange_weak(count, count - 1)) {
	}
	if (count > 0)
		curl_global_cleanup();
}

bool IsSdkInitialized()
{
	return initCount.load() > 0;
}

} // namespace OSS
} // namespace AlibabaCloud
