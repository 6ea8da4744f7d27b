#include "HttpTask.h"
#include "LaunchUrl.h"
#include "LocalService.h"
#include "RoadDriver.h"
#include "RunProgram.h"

#include <QCoreApplication>

#include <curl/curl.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <vector>

namespace
{

// The program as main() runs it, with the road driver installed on its application
// object and the local service's certificate authority trusted.
int RunRoadChild(int argc, char **argv)
{
	std::vector<char *> arguments{argv[0]};
	for (int i = 2; i < argc; i++)
		arguments.push_back(argv[i]);
	int count = int(arguments.size());

	LocalService service;
	if (service.IsAvailable())
		HttpTask::SetCaBundlePath(service.CaPath());
	qAddPreRoutine(&RoadDriver::InstallOnStart);

	LaunchUrl = FindLaunchUrl(count, arguments.data());
	curl_global_init(CURL_GLOBAL_ALL);
	std::fstream logStream;
	return run_program(logStream, count, arguments.data());
}

} // namespace

int main(int argc, char **argv)
{
	if (argc >= 2 && std::strcmp(argv[1], "--road-child") == 0)
		return RunRoadChild(argc, argv);
	QCoreApplication app(argc, argv);
	::testing::InitGoogleTest(&argc, argv);
	return RUN_ALL_TESTS();
}
