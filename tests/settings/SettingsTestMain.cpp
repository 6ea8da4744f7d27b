#include "OBSApp.h"
#include "OBSTranslator.h"
#include "ObsTestRuntime.h"
#include "ScopedXdgRoots.h"
#include "SettingsFixture.h"

#include <QDir>
#include <QFile>
#include <QX11Info>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

// The settings dialog's tests run the program's own pieces: the application object with the
// English texts, form translations and the Dark theme, and libobs on Qt's X connection as
// the program starts it (each test's engine resets video and audio and loads our modules).
int main(int argc, char **argv)
{
	::testing::InitGoogleTest(&argc, argv);
	ScopedXdgRoots roots;
	QDir().mkpath(roots.configFile(""));
	SettingsFixture::globalIniPath = roots.configFile("global.ini");
	QFile config(SettingsFixture::globalIniPath);
	if (config.open(QIODevice::WriteOnly))
		config.write("[General]\nLanguage=en-US\n");
	config.close();

	OBSApp app(argc, argv, nullptr);
	try {
		app.AppInit();
	} catch (const char *error) {
		std::fprintf(stderr, "AppInit failed: %s\n", error);
		return 1;
	}
	OBSTranslator translator;
	app.installTranslator(&translator);

	if (!QX11Info::isPlatformX11()) {
		std::fprintf(stderr, "the settings tests need an X display\n");
		return 1;
	}
	ObsTestRuntime::Options options;
	options.display = QX11Info::display();
	options.resetMedia = false;
	options.loadModules = false;
	auto runtime = std::make_unique<ObsTestRuntime>(options);
	if (!runtime->Started()) {
		std::fprintf(stderr, "libobs: %s\n", runtime->Error().c_str());
		return 1;
	}
	const int result = RUN_ALL_TESTS();
	runtime.reset();
	return result;
}
