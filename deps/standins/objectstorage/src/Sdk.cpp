#include "alibabacloud/oss/Sdk.h"

#include <atomic>

namespace AlibabaCloud
{
namespace OSS
{

namespace
{
std::atomic<int> initCount{0};
}

void InitializeSdk()
{
	initCount.fetch_add(1);
}

void ShutdownSdk()
{
	int count = initCount.load();
	while (count > 0 && !initCount.compare_exchange_weak(count, count - 1)) {
	}
}

bool IsSdkInitialized()
{
	return initCount.load() > 0;
}

} // namespace OSS
} // namespace AlibabaCloud
