#include "RunProgram.h"
#include "FileNoticeBox.h"
#include "InitialConfig.h"
#include "OBSApp.h"
#include "OBSTranslator.h"
#include "ProcessServices.h"
#include "WebEngineSetup.h"
#include "WidgetGeometryReport.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QNetworkProxyFactory>
#include <QQuickWindow>

#include <enginekit/EngineLog.h>

#include <util/profiler.h>

#include <memory>
#include <string>

namespace
{

const char *const runProgramInit = "run_program_init";

void ApplyGraphicsBackEnd()
{
	std::string value = GetInitialConfigValue("HARDWARE_ACCELERATE");
	if (value.empty())
		value = "QSGRendererInterface::Software";

	if (value == "QSGRendererInterface::Software") {
		QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
	} else if (value == "Qt::AA_UseDesktopOpenGL") {
		QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
		QCoreApplication::setAttribute(Qt::AA_UseDesktopOpenGL);
	} else if (value == "Qt::AA_UseOpenGLES") {
		QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
		QCoreApplication::setAttribute(Qt::AA_UseOpenGLES);
	} else if (value == "Qt::AA_UseSoftwareOpenGL") {
		QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
		QCoreApplication::setAttribute(Qt::AA_UseSoftwareOpenGL);
	}
}

void ApplyScaleFactor()
{
	std::string scale = GetInitialConfigValue("SCALE_FACTOR");
	if (scale.empty())
		scale = "1";
	qputenv("QT_SCALE_FACTOR", QByteArray::fromStdString(scale));
}

std::unique_ptr<OBSTranslator> InstallTranslator(OBSApp &app)
{
	auto translator = std::make_unique<OBSTranslator>();
	// Qt's catalogue ships beside the program where it is bundled; a system Qt keeps it
	// in its own translations folder.
	if (app.GetLocale() == "zh-CN" && !translator->load("qt_zh_CN.qm", "translations") &&
	    !translator->load("qt_zh_CN.qm",
			      QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
		blog(LOG_WARNING, "load qt_zh_CN.qm failed");
	app.installTranslator(translator.get());
	return translator;
}

} // namespace

int run_program(std::fstream &logStream, int argc, char *argv[])
{
	int result = -1;
	bool initProfiled = true;
	profiler_name_store_t *profilerNames = profiler_name_store_create();
	profiler_start();
	profile_register_root(runProgramInit, 0);
	profile_start(runProgramInit);

	QCoreApplication::addLibraryPath(".");
	ApplyGraphicsBackEnd();
	ApplyScaleFactor();
	QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
	QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
	QApplication::setStyle("Fusion");
	QNetworkProxyFactory::setUseSystemConfiguration(false);
	const std::string webEngineNote = PrepareWebEngineProcess();

	{
		std::unique_ptr<OBSTranslator> translator;
		std::unique_ptr<OBSApp> app;
		try {
			app = std::make_unique<OBSApp>(argc, argv, profilerNames);
			app->setQuitOnLastWindowClosed(false);
			QApplication::setEffectEnabled(Qt::UI_AnimateCombo, false);
			QDir::setCurrent(QCoreApplication::applicationDirPath());

			// The run's log opens before the initialisation, so that its failures are
			// kept in the file too, not only on a console nobody sees.
			SetEngineLogFile(logStream, 50);
			if (!webEngineNote.empty())
				blog(LOG_INFO, "%s", webEngineNote.c_str());
			// A file that cannot be saved or read, global.ini among them, is told of
			// once the first window runs.
			FileNoticeBox::Install();
			SetAsideUnreadableInitialConfig();
			app->AppInit();
			translator = InstallTranslator(*app);
			WidgetGeometryReport::InstallIfAsked(app.get());

			if (!app->OBSInit()) {
				result = 0;
			} else {
				profile_end(runProgramInit);
				initProfiled = false;
				// Only the start-up is profiled: libobs times every frame of the
				// engine's threads, and its tables of those times would grow for as
				// long as the program runs.
				profiler_stop();
				result = app->exec();
			}
		} catch (const char *error) {
			blog(LOG_ERROR, "%s", error);
			result = -1;
		}
		// The last window is gone; what it left to be deleted goes now, then the services,
		// while libobs still runs.
		QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
		ProcessServices::Stop();
		translator.reset();
		app.reset();
	}

	if (initProfiled)
		profile_end(runProgramInit);
	profiler_stop();
	profiler_free();
	profiler_name_store_free(profilerNames);
	return result;
}
