#include <QCoreApplication>

#include <gtest/gtest.h>

// The hub delivers through the GUI thread's event loop; the tests' main thread plays it.
int main(int argc, char **argv)
{
	QCoreApplication app(argc, argv);
	::testing::InitGoogleTest(&argc, argv);
	return RUN_ALL_TESTS();
}
