/*
 * Works out the module folders from the place of the running program and loads the shared
 * libraries found there through libobs. The folders are taken in order and a module whose name is
 * already loaded is passed over, so the build tree wins over the install location.
 */
#include "EngineMediaCore.h"

#include <obs.h>
#include <util/platform.h>

#include <unistd.h>

#include <climits>
#include <string>

namespace
{

std::string ProgramFolder()
{
	char path[PATH_MAX];
	// readlink writes no terminator, so the string below is built from the length it returns.
	ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
	if (length <= 0)
		return ".";
	std::string program(path, static_cast<size_t>(length));
	size_t slash = program.find_last_of('/');
	return slash == std::string::npos ? "." : program.substr(0, slash);
}

std::string ReplaceModuleName(std::string pattern, const std::string &name)
{
	const std::string marker = "%module%";
	// The search goes on behind the inserted name, so a name that itself contains the marker
	// cannot make the loop endless.
	for (size_t at = pattern.find(marker); at != std::string::npos;
	     at = pattern.find(marker, at + name.size()))
		pattern.replace(at, marker.size(), name);
	return pattern;
}

bool LoadModule(const std::string &binary, const std::string &name, const std::string &data)
{
	obs_module_t *module = nullptr;
	int code = obs_open_module(&module, binary.c_str(), data.c_str());
	if (code != MODULE_SUCCESS) {
		blog(LOG_WARNING, "[engine]: module '%s' not loaded (code %d)", binary.c_str(),
		     code);
		return false;
	}
	if (!obs_init_module(module)) {
		blog(LOG_WARNING, "[engine]: module '%s' failed to initialise", binary.c_str());
		return false;
	}
	return true;
}

} // namespace

std::vector<ModuleLocation> EngineModuleLocations()
{
	std::string program = ProgramFolder();
	return {
	    // The build tree: modules beside the program, their data in the source tree.
	    {program + "/obs-plugins/", std::string(KORVO_SOURCE_DIR) + "/plugins/%module%/data"},
	    {program + "/../lib/korvolive64/obs-plugins/",
	     program + "/../share/korvolive64/obs-plugins/%module%"},
	};
}

void LoadEngineModules()
{
	int loaded = 0;
	for (const ModuleLocation &location : EngineModuleLocations()) {
		os_dir_t *dir = os_opendir(location.binaries.c_str());
		if (!dir)
			continue;
		while (os_dirent *entry = os_readdir(dir)) {
			std::string file = entry->d_name;
			// The length test protects the subtraction in the comparison and also drops a file
			// named just ".so".
			if (entry->directory || file.size() <= 3 ||
			    file.compare(file.size() - 3, 3, ".so") != 0)
				continue;
			std::string name = file.substr(0, file.size() - 3);
			if (obs_get_module(name.c_str()))
				continue;
			if (LoadModule(location.binaries + file, name,
				       ReplaceModuleName(location.data, name)))
				++loaded;
		}
		os_closedir(dir);
	}
	// The post-load step lets modules rely on others being present, so it waits until both folders
	// have been read.
	if (loaded > 0)
		obs_post_load_modules();
}
