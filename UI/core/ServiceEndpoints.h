#pragma once

#include <string>

// The constant hosts of the service (host or host:port, no scheme). Built-in values serve a
// normal run; when the environment variable KORVOLIVE_ENDPOINTS names an ini file, the
// keys of its [Endpoints] section (Api, LiveWeb, Watch, Document, Player, Download,
// Chat, Manager, OpenApi, Help, Picture) replace them. Tests and the local run point it at the
// local service.
struct ServiceEndpoints {
	std::string apiHost;
	std::string liveWebHost;
	std::string watchHost;
	std::string documentHost;
	std::string playerHost;
	std::string downloadHost;
	std::string chatHost;
	std::string managerHost;
	std::string openApiHost;
	std::string helpHost;
	// Pictures the service's CDN shows, such as the mixed stream's background.
	std::string pictureHost;

	// Read once, on first use; any thread after that.
	static const ServiceEndpoints &Current();

	// The built-in hosts with the keys present in iniPath applied; a null path or a file
	// that cannot be read leaves them all built in.
	static ServiceEndpoints Load(const char *iniPath);
};
