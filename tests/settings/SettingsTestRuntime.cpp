#include "ObsTestRuntime.h"
#include "SettingsFixture.h"

#include <QX11Info>

#include <gtest/gtest.h>

#include <memory>

namespace
{

// The settings dialog's tests run under the shared widget test main (the application object
// with the English texts, form translations and the Dark theme in fresh XDG folders) and
// libobs on Qt's X connection as the program starts it; each test's engine resets video and
// audio and loads our modules. Started once the application object exists, stopped before
// it goes.
class SettingsTestRuntime : public ::testing::Environment
{
public:
	void SetUp() override
	{
		ASSERT_TRUE(QX11Info::isPlatformX11()) << "the settings tests need an X display";
		SettingsFixture::globalIniPath = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) +
						 "/korvolive-studio/global.ini";
		ObsTestRuntime::Options options;
		options.display = QX11Info::display();
		options.resetMedia = false;
		options.loadModules = false;
		runtime = std::make_unique<ObsTestRuntime>(options);
		ASSERT_TRUE(runtime->Started()) << "libobs: " << runtime->Error();
	}
	void TearDown() override { runtime.reset(); }

private:
	std::unique_ptr<ObsTestRuntime> runtime;
};

::testing::Environment *const environment =
    ::testing::AddGlobalTestEnvironment(new SettingsTestRuntime);

} // namespace
