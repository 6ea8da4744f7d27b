#pragma once

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <util/platform.h>
#include <util/profiler.h>
#include <util/util.hpp>

#include <safefile/SafeConfig.h>

#include <string>

// The one application object: owns global.ini and the text table of the locale files.
class OBSApp : public QApplication {
	Q_OBJECT

public:
	OBSApp(int &argc, char **argv, profiler_name_store_t *store);
	~OBSApp() override;

	// Folders, global.ini, locale and theme; throws a plain string on failure.
	void AppInit();
	// Lock, libobs, sign-in and the main window; true when the main window is up. Part
	// of the program (UI/StartupRoad.cpp), which sees every layer.
	bool OBSInit();

	bool InitGlobalConfigDefaults();
	bool InitLocale();
	bool SetTheme(const std::string &name, const std::string &path);

	config_t *GetGlobalConfig() const { return globalConfig.Get(); }
	// The text of key in the user's language; the key itself when no file has it.
	const char *LookupText(const char *key) const;
	const std::string &GetLocale() const { return locale; }
	const std::string &GetTheme() const { return theme; }
	profiler_name_store_t *GetProfilerNameStore() const { return profilerStrings; }
	lookup_t *GetTextLookup() const { return textLookup; }
	// The mode main window; null before it exists and once it is gone.
	QWidget *GetMainWindow() const { return mainWindow; }
	void SetMainWindow(QWidget *window) { mainWindow = window; }

private:
	void CreateDataFolders();
	void OpenGlobalConfig();
	void CreateProfileFolders();
	void DropUnreadableLanguage();

	std::string locale;
	std::string theme;
	// Saved through SaveConfigSafely (SafeConfig.h).
	SafeConfig globalConfig;
	TextLookup textLookup;
	QPointer<QWidget> mainWindow;
	profiler_name_store_t *profilerStrings = nullptr;
	os_inhibit_t *sleepInhibitor = nullptr;
};

inline OBSApp *App()
{
	return static_cast<OBSApp *>(qApp);
}

// Shorthand for App()->LookupText.
inline const char *Str(const char *key)
{
	return App()->LookupText(key);
}

inline QString QTStr(const char *key)
{
	return QString::fromUtf8(Str(key));
}
