#pragma once

#include <string>

// The addresses and application credentials that global.ini gets as defaults.
namespace ServiceAddresses {

extern const char *const ClientAppId;
extern const char *const ClientKey;
// The credentials of a launch from the customer's open platform (a launch URL whose host
// is "pdn").
extern const char *const OpenApiClientAppId;
extern const char *const OpenApiClientKey;
// A launch URL with this host comes from the customer's manager pages.
extern const char *const CustomerHostMarker;

std::string VersionQueryUrl();
std::string DownloadFolderUrl();
// Help document of live scene 0, 1 or 2.
std::string HelpDocumentUrl(int liveScene);
std::string ManagerEndpoint();
std::string OpenApiEndpoint();
std::string LiveWebOrigin();
std::string ChatOrigin();
std::string WatchOrigin();
// The picture the CDN shows where an RTC room's mixed stream has none.
std::string CdnBackgroundUrl();

} // namespace ServiceAddresses
