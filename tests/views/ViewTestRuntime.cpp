#include "ObsTestRuntime.h"
#include "ViewTestSources.h"

#include <QX11Info>

#include <gtest/gtest.h>

#include <memory>

namespace
{

// On the X display libobs runs for the whole test program, on Qt's own X connection as in
// the program, so native windows and libobs displays share it; offscreen it stays down.
// Started once the application object exists, stopped before it goes.
class ViewTestRuntime : public ::testing::Environment
{
public:
	void SetUp() override
	{
		if (!QX11Info::isPlatformX11())
			return;
		ObsTestRuntime::Options options;
		options.display = QX11Info::display();
		runtime = std::make_unique<ObsTestRuntime>(options);
		ASSERT_TRUE(runtime->Started()) << runtime->Error();
		RegisterViewTestSources();
	}
	void TearDown() override { runtime.reset(); }

private:
	std::unique_ptr<ObsTestRuntime> runtime;
};

::testing::Environment *const environment =
    ::testing::AddGlobalTestEnvironment(new ViewTestRuntime);

} // namespace
