#include "BasicSoftwareUpdate.h"
#include "BasicUserAgreementDialog.h"
#include "ScreenshotFolder.h"
#include "UpdateDialogFixture.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTest>
#include <QUrl>

namespace
{

// Screenshots of the start-up's dialogs in the Dark theme: the user agreement and the
// pages of the update dialog, taken from the test run's X server.
class StartupScreenshotsTest : public UpdateDialogFixture
{
protected:
	void Expect(QWidget *window, const char *name)
	{
		QImage image = shots.Take(window, name);
		ASSERT_FALSE(image.isNull()) << name;
		EXPECT_TRUE(ScreenshotFolder::LooksLikeAWindow(image)) << name;
		EXPECT_TRUE(ScreenshotFolder::IsDark(image, QPoint(image.width() / 2, 20))) << name;
	}

	ScreenshotFolder shots;
};

} // namespace

TEST_F(StartupScreenshotsTest, UserAgreement)
{
	BasicUserAgreementDialog agreement;
	agreement.SetContent(
	    QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + "/ua.html"));
	Expect(&agreement, "user-agreement");
}

TEST_F(StartupScreenshotsTest, UpdatePages)
{
	Create();
	Expect(dialog, "update-offer");

	// Half-way through a slow download.
	SetPackage({{"interval_ms", 100}});
	QTest::mouseClick(Button("updateButton"), Qt::LeftButton);
	ASSERT_TRUE(WaitFor([&] { return Progress() >= 40; }, 15000));
	Expect(dialog, "update-downloading");
	delete dialog.data();

	service.AddRule({{"listener", "download"}, {"path_regex", "/rc/.*"}, {"status", 500}});
	Create();
	QTest::mouseClick(Button("updateButton"), Qt::LeftButton);
	ASSERT_TRUE(WaitFor([&] { return Page() == 2; }, 10000));
	Expect(dialog, "update-failed");
	delete dialog.data();

	// A package the service offers only over plain HTTP.
	ASSERT_NO_FATAL_FAILURE(OfferPlainPackage());
	Create();
	QTest::mouseClick(Button("updateButton"), Qt::LeftButton);
	ASSERT_TRUE(WaitFor([&] { return Page() == 2; }, 10000));
	Expect(dialog, "update-not-secure");
}
