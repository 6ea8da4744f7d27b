#pragma once

#include <string>

// The addresses and application credentials that global.ini gets as defaults.
namespace ServiceAddresses {

extern const char *const ClientAppId;
extern const char *const ClientKey;

std::string VersionQueryUrl();
std::string DownloadFolderUrl();
// Help document of live scene 0, 1 or 2.
std::string HelpDocumentUrl(int liveScene);
std::string ManagerEndpoint();
std::string LiveWebOrigin();
std::string ChatOrigin();
std::string WatchOrigin();

} // namespace ServiceAddresses
