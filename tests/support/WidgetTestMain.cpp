#include "EngineMetaTypes.h"
#include "OBSApp.h"
#include "OBSTranslator.h"
#include "ScopedXdgRoots.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>

// One application object for the widget tests: the program's own OBSApp, initialised in
// fresh XDG folders with the English texts and the Dark theme of the data folder, so
// widgets see what they see in the program: texts, form translations, theme. Tests run in the
// build's bin folder, where data/ lies.
int main(int argc, char **argv)
{
	ScopedXdgRoots roots;
	roots.WriteEnglishGlobalIni();

	OBSApp app(argc, argv, nullptr);
	try {
		app.AppInit();
	} catch (const char *error) {
		fprintf(stderr, "AppInit failed: %s\n", error);
		return 1;
	}
	// Forms translate their texts through the locale table, as in the program.
	OBSTranslator translator;
	app.installTranslator(&translator);
	RegisterEngineMetaTypes();
	::testing::InitGoogleTest(&argc, argv);
	return RUN_ALL_TESTS();
}
