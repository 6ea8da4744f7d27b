#include "EngineMetaTypes.h"
#include "OBSApp.h"
#include "OBSTranslator.h"
#include "ObsTestRuntime.h"
#include "ScopedXdgRoots.h"
#include "ViewTestSources.h"

#include <QDir>
#include <QFile>
#include <QX11Info>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

// The views' tests run in the program's own application object, in fresh XDG folders with
// the English texts and the Dark theme. On an X display libobs starts on Qt's own X
// connection, as in the program, so native windows and libobs displays share it; on the
// offscreen platform libobs stays down.
int main(int argc, char **argv)
{
	ScopedXdgRoots roots;
	QDir().mkpath(roots.configFile(""));
	QFile config(roots.configFile("global.ini"));
	if (config.open(QIODevice::WriteOnly))
		config.write("[General]\nLanguage=en-US\n");
	config.close();

	OBSApp app(argc, argv, nullptr);
	try {
		app.AppInit();
	} catch (const char *error) {
		fprintf(stderr, "AppInit failed: %s\n", error);
		return 1;
	}
	OBSTranslator translator;
	app.installTranslator(&translator);
	RegisterEngineMetaTypes();
	::testing::InitGoogleTest(&argc, argv);

	std::unique_ptr<ObsTestRuntime> runtime;
	if (QX11Info::isPlatformX11()) {
		ObsTestRuntime::Options options;
		options.display = QX11Info::display();
		runtime = std::make_unique<ObsTestRuntime>(options);
		if (!runtime->Started()) {
			fprintf(stderr, "libobs did not start: %s\n", runtime->Error().c_str());
			return 1;
		}
		RegisterViewTestSources();
	}
	return RUN_ALL_TESTS();
}
