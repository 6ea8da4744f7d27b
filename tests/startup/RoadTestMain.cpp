#include "ProgramChild.h"
#include "RoadDriver.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstring>

int main(int argc, char **argv)
{
	// A run of the program played by the road driver.
	if (argc >= 2 && std::strcmp(argv[1], "--road-child") == 0)
		return RunProgramChild(argc, argv, &RoadDriver::InstallOnStart);
	QCoreApplication app(argc, argv);
	::testing::InitGoogleTest(&argc, argv);
	return RUN_ALL_TESTS();
}
