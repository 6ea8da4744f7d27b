/*
 * Starts from a full set of built-in hosts and lets an ini file replace them one by one. Current
 * loads the set once and hands out the same object from then on, so changing the environment
 * variable later has no effect, while Load returns a fresh set for the path it is given.
 */
#include "ServiceEndpoints.h"
#include "DataFiles.h"

#include <util/base.h>
#include <util/config-file.h>

#include <cstdlib>

namespace
{

const char *const kSection = "Endpoints";

ServiceEndpoints BuiltIn()
{
	ServiceEndpoints hosts;
	hosts.apiHost = "api.korvolive.example";
	hosts.liveWebHost = "live.korvolive.example";
	hosts.watchHost = "watch.korvolive.example";
	hosts.documentHost = "doc.korvolive.example";
	hosts.playerHost = "player.korvolive.example";
	hosts.downloadHost = "download.korvolive.example";
	hosts.chatHost = "chat.korvolive.example";
	hosts.managerHost = "manager.korvolive.example";
	hosts.openApiHost = "openapi.korvolive.example";
	hosts.helpHost = "docs.korvolive.example";
	hosts.pictureHost = "pictures.korvolive.example";
	return hosts;
}

// A missing or empty key leaves the host as it is, so a file with only "Api" changes that one
// host.
void Override(config_t *config, const char *key, std::string &host)
{
	const char *value = config_get_string(config, kSection, key);
	if (value && *value)
		host = value;
}

} // namespace

ServiceEndpoints ServiceEndpoints::Load(const char *iniPath)
{
	ServiceEndpoints hosts = BuiltIn();
	if (!iniPath || !*iniPath)
		return hosts;

	config_t *config = nullptr;
	// The file test comes first, and config_open is not reached when it fails.
	if (!IsReadableRegularFile(iniPath) ||
	    config_open(&config, iniPath, CONFIG_OPEN_EXISTING) != CONFIG_SUCCESS) {
		blog(LOG_WARNING, "[HTTP]: endpoints file '%s' cannot be read, built-in hosts stay",
		     iniPath);
		return hosts;
	}
	Override(config, "Api", hosts.apiHost);
	Override(config, "LiveWeb", hosts.liveWebHost);
	Override(config, "Watch", hosts.watchHost);
	Override(config, "Document", hosts.documentHost);
	Override(config, "Player", hosts.playerHost);
	Override(config, "Download", hosts.downloadHost);
	Override(config, "Chat", hosts.chatHost);
	Override(config, "Manager", hosts.managerHost);
	Override(config, "OpenApi", hosts.openApiHost);
	Override(config, "Help", hosts.helpHost);
	Override(config, "Picture", hosts.pictureHost);
	config_close(config);
	blog(LOG_INFO, "[HTTP]: service endpoints taken from '%s'", iniPath);
	return hosts;
}

const ServiceEndpoints &ServiceEndpoints::Current()
{
	// Threads racing for the first call wait until one Load is done, as C++ guarantees for a local
	// static. An unset variable gives null, which Load answers with the built-in hosts.
	static const ServiceEndpoints current = Load(getenv("KORVOLIVE_ENDPOINTS"));
	return current;
}
