/*
 * Starts the application for a benchmark in its own folders, and holds small helpers for medians
 * and pending events.
 */
#include "BenchApplication.h"
#include "EngineMetaTypes.h"
#include "EngineTestSupport.h"
#include "OBSApp.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdio>

BenchApplication::BenchApplication(int &argc, char **argv, const char *benchName)
{
	base_set_log_handler(BenchLogHandler, nullptr);
	QDir().mkpath(roots.configFile(""));
	// Written before AppInit, so the settings exist when start-up runs.
	QFile config(roots.configFile("global.ini"));
	if (config.open(QIODevice::WriteOnly))
		config.write("[General]\nLanguage=en-US\n");
	config.close();
	app = std::make_unique<OBSApp>(argc, argv, nullptr);
	try {
		app->AppInit();
	} catch (const char *error) {
		std::fprintf(stderr, "%s: %s\n", benchName, error);
		return;
	}
	RegisterEngineMetaTypes();
	// Set again in case start-up installed another handler.
	base_set_log_handler(BenchLogHandler, nullptr);
	started = true;
}

BenchApplication::~BenchApplication() = default;

double Median(std::vector<double> values)
{
	std::sort(values.begin(), values.end());
	// Needs at least one value; an even count gives the upper middle.
	return values[values.size() / 2];
}

void DrainEvents()
{
	// Repeated because handled events can queue more.
	for (int pass = 0; pass < 5; ++pass) {
		QCoreApplication::processEvents();
		QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
	}
}
