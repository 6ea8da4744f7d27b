/*
 * Prepares crash dumps, the launch URL and libcurl, then returns what run_program returned.
 */
#include "LaunchUrl.h"
#include "RunProgram.h"

#include <dump.h>
#include <enginekit/EnginePaths.h>

#include <curl/curl.h>

#include <util/base.h>
#include <util/bmem.h>

#include <fstream>

int main(int argc, char *argv[])
{
	char crashFolder[512];
	if (GetProgramDataPath(crashFolder, sizeof(crashFolder), "korvolive-studio/crashes") > 0)
		CreateExceptionDumpForRemote(crashFolder, 0);

	LaunchUrl = FindLaunchUrl(argc, argv);
	curl_global_init(CURL_GLOBAL_ALL);

	std::fstream logStream;
	int result = run_program(logStream, argc, argv);

	blog(LOG_INFO, "Number of memory leaks: %ld", bnum_allocs());
	// The log handler is reset before the stream closes, so none can write to a closed logStream.
	base_set_log_handler(nullptr, nullptr);
	logStream.close();
	return result;
}
