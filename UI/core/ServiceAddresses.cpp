/*
 * Builds https addresses from the hosts that ServiceEndpoints::Current holds, so replacing a host
 * there changes the address here, while scheme and path are fixed in this code. Each call puts its
 * string together anew.
 */
#include "ServiceAddresses.h"
#include "ServiceEndpoints.h"

namespace ServiceAddresses
{

const char *const ClientAppId = "qz7tw2mkp4";
const char *const ClientKey = "k41c9e2b7m05a83fd6q2e9b10c7a4f58";
const char *const OpenApiClientAppId = "4e1fa07d3b";
const char *const OpenApiClientKey = "e52b8c1d09f7a46e3b1c85d2907fa6c4";
const char *const CustomerHostMarker = "cust.korvo.live";

namespace
{
const char *const makerAccount = "20190001";
}

std::string VersionQueryUrl()
{
	return "https://" + ServiceEndpoints::Current().apiHost +
	       "/live/custom/get-version-json?type=winClient&userId=" + makerAccount;
}

// Ends in a slash, so a file name can follow directly; the endpoints and origins below end with
// the host.
std::string DownloadFolderUrl()
{
	return "https://" + ServiceEndpoints::Current().downloadHost + "/rc/";
}

std::string HelpDocumentUrl(int liveScene)
{
	static const char *const documents[] = {"assistant", "zovodaridud", "rudoreruza"};
	// Keeps the index inside the table: a scene of 3 or -1 gets the document of scene 0.
	if (liveScene < 0 || liveScene > 2)
		liveScene = 0;
	return "https://" + ServiceEndpoints::Current().helpHost + "/help/" + documents[liveScene];
}

std::string ManagerEndpoint()
{
	return "https://" + ServiceEndpoints::Current().managerHost;
}

std::string OpenApiEndpoint()
{
	return "https://" + ServiceEndpoints::Current().openApiHost;
}

std::string LiveWebOrigin()
{
	return "https://" + ServiceEndpoints::Current().liveWebHost;
}

std::string ChatOrigin()
{
	return "https://" + ServiceEndpoints::Current().chatHost;
}

std::string WatchOrigin()
{
	return "https://" + ServiceEndpoints::Current().watchHost;
}

std::string CdnBackgroundUrl()
{
	return "https://" + ServiceEndpoints::Current().pictureHost + "/mute/cdn_bg.jpg";
}

} // namespace ServiceAddresses
