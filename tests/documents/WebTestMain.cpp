#include "LocalService.h"
#include "OBSApp.h"
#include "OBSTranslator.h"
#include "ScopedXdgRoots.h"
#include "WebEngineSetup.h"
#include "WebTrustHome.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

// The web engine reads its trust store and its process switches once, when it starts:
// the private HOME and the switches come before the application object.
int main(int argc, char **argv)
{
	::testing::InitGoogleTest(&argc, argv);
	ScopedXdgRoots roots;
	std::unique_ptr<WebTrustHome> home;
	LocalService service;
	if (service.IsAvailable()) {
		home = std::make_unique<WebTrustHome>(QString::fromStdString(service.StateDir()));
		if (!home->IsReady())
			std::fprintf(stderr, "%s\n", qUtf8Printable(home->Problem()));
	}
	const std::string note = PrepareWebEngineProcess();
	if (!note.empty())
		std::fprintf(stderr, "%s\n", note.c_str());

	OBSApp app(argc, argv, nullptr);
	app.AppInit();
	// Forms translate their texts through the locale table, as in the program.
	OBSTranslator translator;
	app.installTranslator(&translator);
	return RUN_ALL_TESTS();
}
