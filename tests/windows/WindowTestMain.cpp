#include "LocalService.h"
#include "MainWindowMetaTypes.h"
#include "OBSApp.h"
#include "OBSTranslator.h"
#include "ObsTestRuntime.h"
#include "ScopedXdgRoots.h"
#include "WebEngineSetup.h"
#include "WebTrustHome.h"

#include <QDir>
#include <QFile>
#include <QX11Info>

#include <gtest/gtest.h>

#include <obs.h>

#include <cstdio>
#include <memory>

// The main windows' tests run the program's own pieces: the application object with the
// English texts, form translations and the Dark theme; the web engine trusting the local
// service (for the chat page); libobs on Qt's X connection as the program starts it (the
// engine resets video and audio and loads our modules when a window starts it).
int main(int argc, char **argv)
{
	::testing::InitGoogleTest(&argc, argv);
	ScopedXdgRoots roots;
	roots.WriteEnglishGlobalIni();

	std::unique_ptr<WebTrustHome> home;
	LocalService service;
	if (service.IsAvailable())
		home = std::make_unique<WebTrustHome>(QString::fromStdString(service.StateDir()));
	const std::string note = PrepareWebEngineProcess();
	if (!note.empty())
		std::fprintf(stderr, "%s\n", note.c_str());

	OBSApp app(argc, argv, nullptr);
	try {
		app.AppInit();
	} catch (const char *error) {
		std::fprintf(stderr, "AppInit failed: %s\n", error);
		return 1;
	}
	OBSTranslator translator;
	app.installTranslator(&translator);
	RegisterMainWindowMetaTypes();

	std::unique_ptr<ObsTestRuntime> runtime;
	if (QX11Info::isPlatformX11()) {
		ObsTestRuntime::Options options;
		options.display = QX11Info::display();
		options.resetMedia = false;
		options.loadModules = false;
		runtime = std::make_unique<ObsTestRuntime>(options);
		if (!runtime->Started()) {
			std::fprintf(stderr, "libobs: %s\n", runtime->Error().c_str());
			return 1;
		}
	}
	const int result = RUN_ALL_TESTS();
	runtime.reset();
	return result;
}
