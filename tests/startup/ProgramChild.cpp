#include "ProgramChild.h"
#include "HttpTask.h"
#include "LaunchUrl.h"
#include "LocalService.h"
#include "RunProgram.h"

#include <QCoreApplication>

#include <curl/curl.h>

#include <fstream>
#include <vector>

int RunProgramChild(int argc, char **argv, void (*onStart)())
{
	// A runtime preloaded into this run (a sanitizer's) stays with it: the programs it
	// starts (the web engine's) go without.
	qunsetenv("LD_PRELOAD");
	std::vector<char *> arguments{argv[0]};
	for (int i = 2; i < argc; i++)
		arguments.push_back(argv[i]);
	int count = int(arguments.size());

	LocalService service;
	if (service.IsAvailable())
		HttpTask::SetCaBundlePath(service.CaPath());
	if (onStart)
		qAddPreRoutine(onStart);

	LaunchUrl = FindLaunchUrl(count, arguments.data());
	curl_global_init(CURL_GLOBAL_ALL);
	std::fstream logStream;
	return run_program(logStream, count, arguments.data());
}
