#include "OBSApp.h"
#include "HttpTask.h"
#include "DataFiles.h"
#include "GlobalConfigDefaults.h"
#include "LocaleNames.h"

#include <QFont>

#include <enginekit/EnginePaths.h>

#include <obs.h>
#include <util/dstr.h>
#include <util/profiler.hpp>

#include <cstring>

namespace {

// Creates a folder below the configuration or program-data root; throws on failure.
void MakeFolder(int (*root)(char *, size_t, const char *), const char *relative,
		const char *failure)
{
	char path[512];
	if (root(path, sizeof(path), relative) <= 0)
		throw failure;
	if (os_mkdirs(path) == MKDIR_ERROR) {
		blog(LOG_INFO, "Failed to create directory %s", path);
		throw failure;
	}
}

} // namespace

OBSApp::OBSApp(int &argc, char **argv, profiler_name_store_t *store)
	: QApplication(argc, argv), profilerStrings(store)
{
	sleepInhibitor = os_inhibit_sleep_create("OBS Video/audio");
}

OBSApp::~OBSApp()
{
	os_inhibit_sleep_set_active(sleepInhibitor, false);
	os_inhibit_sleep_destroy(sleepInhibitor);
	if (obs_initialized())
		obs_shutdown();
	mainWindow.clear();
	textLookup = nullptr;
	globalConfig.Close();
}

void OBSApp::AppInit()
{
	ProfileScope("OBSApp::AppInit");

	CreateDataFolders();
	OpenGlobalConfig();
	if (!InitGlobalConfigDefaults())
		throw "Failed to initialize global config";
	// A first start creates global.ini at once, with the values set at every start, so
	// that no empty file is ever left for a later start to take for a damaged one.
	if (globalConfig.WhatWasFound() == SafeConfig::Found::Nothing)
		globalConfig.Save();
	if (!InitLocale())
		throw "Failed to load locale";
	// The service's own texts (a refused sign-in, say) come in the user's language.
	HttpTask::SetLanguage(locale);

	const char *themeName = config_get_string(globalConfig, "General", "Theme");
	if (!themeName || !*themeName)
		themeName = "Default";
	if (!SetTheme(themeName, ""))
		throw "Failed to load theme";

	config_set_default_string(globalConfig, "Basic", "Profile", Str("Untitled"));
	CreateProfileFolders();
}

void OBSApp::CreateDataFolders()
{
	const char *failure = "Failed to create required user directories";
	MakeFolder(GetProgramDataPath, "korvolive-studio/logs", failure);
	MakeFolder(GetProgramDataPath, "korvolive-studio/crashes", failure);
	MakeFolder(GetConfigPath, "korvolive-studio/medias", failure);
	MakeFolder(GetConfigPath, "korvolive-studio/profiler_data", failure);
	MakeFolder(GetConfigPath, "korvolive-studio/plugin_config", failure);
}

void OBSApp::OpenGlobalConfig()
{
	char path[512];
	if (GetConfigPath(path, sizeof(path), "korvolive-studio/global.ini") <= 0)
		throw "Failed to initialize global config";

	// It holds the remembered passwords: readable by its owner only. A global.ini that
	// cannot be read is kept aside and the program starts on the defaults; one read in
	// part keeps what could be read.
	WriteOptions options;
	options.ownerOnly = true;
	if (!globalConfig.Open(path, options))
		throw "Failed to initialize global config";
	if (globalConfig.WhatWasFound() == SafeConfig::Found::SetAside)
		blog(LOG_INFO, "Failed to open global.ini: %d", CONFIG_ERROR);
}

void OBSApp::CreateProfileFolders()
{
	const char *failure = "Failed to create profile directories";
	MakeFolder(GetConfigPath, "korvolive-studio/profiles", failure);
	MakeFolder(GetConfigPath, "korvolive-studio/sources", failure);
}

bool OBSApp::InitGlobalConfigDefaults()
{
	return ApplyGlobalConfigDefaults(globalConfig);
}

const char *OBSApp::LookupText(const char *key) const
{
	return textLookup.GetString(key);
}

// A Language value that names no language (a damaged or hostile global.ini) would reach
// the locale file's path and every request's Accept-Language: it goes, and the default
// language is used.
void OBSApp::DropUnreadableLanguage()
{
	if (!config_has_user_value(globalConfig, "General", "Language"))
		return;
	const char *value = config_get_string(globalConfig, "General", "Language");
	const std::string language = value ? value : "";
	if (IsLocaleName(language))
		return;
	blog(LOG_WARNING,
	     "[locale]: the language saved in global.ini (%zu bytes) names no "
	     "language; it is dropped",
	     language.size());
	config_remove_value(globalConfig, "General", "Language");
	globalConfig.Save();
}

bool OBSApp::InitLocale()
{
	ProfileScope("OBSApp::InitLocale");

	DropUnreadableLanguage();
	const char *lang = config_get_string(globalConfig, "General", "Language");
	locale = lang ? lang : "en-US";

	std::string englishPath;
	if (!GetDataFilePath("locale/en-US.ini", englishPath)) {
		blog(LOG_INFO, "Failed to find locale/en-US.ini");
		return false;
	}
	textLookup = text_lookup_create(englishPath.c_str());
	if (!textLookup) {
		blog(LOG_INFO, "Failed to create locale from file '%s'", englishPath.c_str());
		return false;
	}

	bool userLocale = config_has_user_value(globalConfig, "General", "Language");
	bool isDefault = astrcmpi(locale.c_str(), "en-US") == 0;
	if (userLocale && isDefault)
		return true;

	if (!userLocale && isDefault) {
		for (const std::string &name : GetPreferredLocales()) {
			if (name == locale)
				return true;
			std::string path;
			if (!GetDataFilePath(("locale/" + name + ".ini").c_str(), path))
				continue;
			if (!text_lookup_add(textLookup, path.c_str()))
				continue;
			blog(LOG_INFO, "Using preferred locale '%s'", name.c_str());
			locale = name;
			return true;
		}
		return true;
	}

	std::string relative = "locale/" + locale + ".ini";
	std::string path;
	if (!GetDataFilePath(relative.c_str(), path))
		blog(LOG_ERROR, "Could not find locale file '%s'", relative.c_str());
	else if (!text_lookup_add(textLookup, path.c_str()))
		blog(LOG_ERROR, "Failed to add locale file '%s'", path.c_str());
	return true;
}

bool OBSApp::SetTheme(const std::string &name, const std::string &path)
{
	theme = name;

	std::string file = path;
	if (file.empty()) {
		std::string relative = "themes/" + name + ".qss";
		if (!GetDataFilePath(relative.c_str(), file)) {
			blog(LOG_INFO, "Failed to find %s.", relative.c_str());
			return false;
		}
	}

	setStyleSheet(QString::fromUtf8(("file:///" + file).c_str()));
	// The Chinese UI font where it is installed; Qt falls back to a close family.
	QFont font("Microsoft YaHei");
	font.setItalic(false);
	setFont(font);
	return true;
}
