#include "MainWindowFixture.h"
#include "DevicesSettingsDialog.h"
#include "TitleBar.h"

#include <QPushButton>
#include <QStackedWidget>

// The title bar's device button opens the device dialog over the window, whose pages ask
// the window for its scene.

namespace
{

class DevicesFromWindowTest : public MainWindowFixture
{
};

TEST_F(DevicesFromWindowTest, DeviceButtonOpensTheDialogOverTheWindow)
{
	OpenWindow();
	bool opened = false;
	WhenShown<DevicesSettingsDialog>([&](DevicesSettingsDialog *dialog) {
		opened = true;
		EXPECT_TRUE(dialog->isModal());
		EXPECT_EQ(dialog->parentWidget(), window.data());
		auto *stack = dialog->findChild<QStackedWidget *>("stackedWidget");
		ASSERT_TRUE(stack);
		// Live scene 0 outside RTC: the microphone and the speaker.
		ASSERT_EQ(stack->count(), 2);
		EXPECT_STREQ(stack->widget(0)->metaObject()->className(), "InputAudioTestControl");
		EXPECT_STREQ(stack->widget(1)->metaObject()->className(), "OutputAudioTestControl");
		dialog->close();
	});
	window->GetTitleBar()->findChild<QPushButton *>("devices")->click();
	EXPECT_TRUE(opened);
}

} // namespace
