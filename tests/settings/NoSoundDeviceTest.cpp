// The speaker pages on a machine where nothing can play sound: no sound server answers and
// ALSA knows no card (a configuration of its own without one). A program of its own, as
// Qt asks the sound server once per process.

#include "DeviceSceneHost.h"
#include "DevicesSettingsDialog.h"
#include "OBSApp.h"
#include "OutputAudioTestControl.h"
#include "PlaybackDevsTestControl.h"
#include "PrivateServers.h"
#include "ScreenshotFolder.h"
#include "SettingsFixture.h"
#include "TestSoundPlayer.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMediaPlayer>
#include <QPushButton>
#include <QTemporaryDir>

#include <enginekit/LiveCoreEngine.h>

#include <memory>

namespace
{

struct SpeakerPage {
	int outputMode;
	const char *page;
};

class NoSoundDeviceTest : public SettingsFixture, public ::testing::WithParamInterface<SpeakerPage>
{
public:
	static void SetUpTestSuite()
	{
		UseMissingPulseServer();
		alsa = std::make_unique<QTemporaryDir>();
		const QString config = alsa->filePath("asound.conf");
		QFile(config).open(QIODevice::WriteOnly);
		qputenv("ALSA_CONFIG_PATH", config.toLocal8Bit());
	}
	static void TearDownTestSuite() { alsa.reset(); }

protected:
	void TearDown() override
	{
		delete devices.data();
		SettingsFixture::TearDown();
	}

	static std::unique_ptr<QTemporaryDir> alsa;
	DeviceSceneHost host;
	QPointer<DevicesSettingsDialog> devices;
};

std::unique_ptr<QTemporaryDir> NoSoundDeviceTest::alsa;

// The host reads why nothing plays, and the button does not claim a sound is playing.
TEST_P(NoSoundDeviceTest, TestSoundSaysNothingCanPlayAndKeepsItsButton)
{
	ASSERT_FALSE(TestSoundPlayer::AnyOutputDevice());
	ASSERT_NO_FATAL_FAILURE(Start(GetParam().outputMode, {{"liveScene", "alone"}}));
	devices = new DevicesSettingsDialog(&host);
	ASSERT_TRUE(ScreenshotFolder::ShowPainted(devices));
	// The speaker page, as the host opens it.
	devices->findChild<QListWidget *>("devicesList")->setCurrentRow(1);
	QWidget *page = nullptr;
	for (QWidget *child : devices->findChildren<QWidget *>()) {
		if (QLatin1String(child->metaObject()->className()) == GetParam().page)
			page = child;
	}
	ASSERT_TRUE(page);
	auto *button = page->findChild<QPushButton *>("testAudioBtn");
	auto *error = page->findChild<QLabel *>("testSoundError");
	ASSERT_TRUE(button && error);
	for (int press = 0; press < 2; ++press) {
		button->click();
		EXPECT_EQ(button->text(), QTStr("DesktopTestStart"));
		EXPECT_FALSE(button->isChecked());
		EXPECT_FALSE(error->isHidden());
		EXPECT_EQ(error->text(), QTStr("TestSoundNoDevice"));
	}
	for (QMediaPlayer *player : page->findChildren<QMediaPlayer *>())
		EXPECT_EQ(player->state(), QMediaPlayer::StoppedState);
	// The line in the theme's warning red, under the buttons.
	QCoreApplication::processEvents();
	const QRect line(error->mapTo(devices, QPoint(0, 0)), error->size());
	ScreenshotFolder shots;
	EXPECT_EQ(shots.TakeShowing(devices, QString("devices-no-sound-") + GetParam().page,
				    {{qRgb(0xff, 0x6b, 0x63), 0.004, "the warning", line}})
		      .toStdString(),
		  "");
}

INSTANTIATE_TEST_SUITE_P(Pages, NoSoundDeviceTest,
			 ::testing::Values(SpeakerPage{OutputModeCDN, "OutputAudioTestControl"},
					   SpeakerPage{OutputModeRTC, "PlaybackDevsTestControl"}),
			 [](const ::testing::TestParamInfo<SpeakerPage> &info) {
				 return std::string(info.param.page);
			 });

} // namespace
