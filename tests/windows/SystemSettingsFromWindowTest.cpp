#include "MainWindowFixture.h"
#include "BasicSystemSetting.h"
#include "EventLoopWait.h"
#include "ScreenshotFolder.h"
#include "TitleBar.h"

#include <QComboBox>
#include <QPushButton>

#include <obs.h>

// The title bar's settings button opens the system settings over the window; a new size
// there resets the window's canvas and preview (<build>/screenshots/system-settings.png).

namespace
{

class SystemSettingsFromWindowTest : public MainWindowFixture
{
};

TEST_F(SystemSettingsFromWindowTest, SettingsButtonOpensTheDialogThatResizesTheCanvas)
{
	OpenWindow();
	ASSERT_TRUE(ScreenshotFolder::ShowPainted(window));
	const QPoint wide(window->PreviewOffsetX(), window->PreviewOffsetY());

	bool opened = false;
	QImage shot;
	WhenShown<BasicSystemSetting>([&](BasicSystemSetting *dialog) {
		opened = true;
		EXPECT_TRUE(dialog->isModal());
		EXPECT_EQ(dialog->parentWidget(), window.data());
		EXPECT_EQ(dialog->size(), QSize(800, 540));
		auto *resolution = dialog->findChild<QComboBox *>("resolutionCombo");
		// 960x720, a 4:3 canvas.
		ASSERT_EQ(resolution->itemText(5).left(7), "960x720");
		resolution->setCurrentIndex(5);
		shot = ScreenshotFolder().Take(dialog, "system-settings");
		dialog->close();
	});
	window->GetTitleBar()->findChild<QPushButton *>("settings")->click();
	ASSERT_TRUE(opened);
	EXPECT_TRUE(ScreenshotFolder::LooksLikeAWindow(shot));
	EXPECT_TRUE(ScreenshotFolder::IsDark(shot, QPoint(shot.width() - 20, shot.height() - 20)));

	obs_video_info ovi = {};
	obs_get_video_info(&ovi);
	EXPECT_EQ(ovi.base_width, 960u);
	EXPECT_EQ(ovi.base_height, 720u);
	// The preview has placed the narrower canvas anew.
	EXPECT_NE(QPoint(window->PreviewOffsetX(), window->PreviewOffsetY()), wide);
}

} // namespace
