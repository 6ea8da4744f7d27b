#pragma once

namespace AlibabaCloud
{
namespace OSS
{

// Set-up and shut-down of the SDK's process-wide state. Calls nest: the SDK stays set up
// until every InitializeSdk has been matched by a ShutdownSdk.
void InitializeSdk();
void ShutdownSdk();
bool IsSdkInitialized();

} // namespace OSS
} // namespace AlibabaCloud
