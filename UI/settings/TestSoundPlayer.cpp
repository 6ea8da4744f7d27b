/*
 * Plays a test sound in a loop and keeps a button and an error label in step with it. Toggle is
 * the entry: it checks for a device, then for the file, and only then starts the player. The
 * player's signals later restart the sound or report a failure, and they act only while the
 * running flag is set.
 */
#include "TestSoundPlayer.h"
#include "DataFiles.h"
#include "DeviceTestHelpers.h"
#include "OBSApp.h"

#include <QAudioDeviceInfo>
#include <QLabel>
#include <QMediaPlayer>
#include <QPushButton>
#include <QUrl>

TestSoundPlayer::TestSoundPlayer(QPushButton *button, QLabel *errorLabel, QObject *parent)
    : QObject(parent), button(button), errorLabel(errorLabel), player(new QMediaPlayer(this))
{
	button->setText(QTStr("DesktopTestStart"));
	connect(player, &QMediaPlayer::mediaStatusChanged, this,
		[this](QMediaPlayer::MediaStatus status) {
			// The end of the sound: again from its start while the test runs.
			if (status == QMediaPlayer::EndOfMedia && running) {
				// The player has stopped at the end of the sound, so it is rewound and started
				// again.
				player->setPosition(0);
				player->play();
			} else if (status == QMediaPlayer::InvalidMedia && running) {
				ShowError(QTStr("TestSoundBroken"));
			}
		});
	// error is both a signal and a getter in QMediaPlayer, so the overload has to be picked by its
	// argument.
	connect(player, QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error), this,
		[this](QMediaPlayer::Error error) {
			if (error != QMediaPlayer::NoError && running)
				ShowError(QTStr("TestSoundBroken"));
		});
}

TestSoundPlayer::~TestSoundPlayer()
{
	// Cleared before the stop, so that a status reported while stopping cannot start the sound
	// again.
	running = false;
	player->stop();
}

bool TestSoundPlayer::AnyOutputDevice()
{
	// The sound server's default sink, or a sound card of ALSA's own.
	if (!QAudioDeviceInfo::defaultOutputDevice().isNull())
		return true;
	// ALSA names a card's devices like "hw:CARD=PCH,DEV=0"; entries such as "default" or "null" do
	// not prove that a card exists.
	for (const QAudioDeviceInfo &device :
	     QAudioDeviceInfo::availableDevices(QAudio::AudioOutput)) {
		if (device.deviceName().contains(QLatin1String("CARD=")))
			return true;
	}
	return false;
}

QString TestSoundPlayer::SoundFile()
{
	return DeviceDataFile("testMusic.mp3");
}

void TestSoundPlayer::Toggle()
{
	// The flag decides, not the button's check state, which a click on a checkable button has
	// already flipped.
	if (running) {
		Stop();
		return;
	}
	errorLabel->hide();
	// Nothing would be heard, though the player would run: the button stays as it is.
	if (!AnyOutputDevice()) {
		// Takes back the check mark that the click set.
		button->setChecked(false);
		ShowError(QTStr("TestSoundNoDevice"));
		return;
	}
	// Set before the file is checked: after a missing file the test still counts as running, and
	// the next press goes through Stop and resets the button.
	running = true;
	button->setText(QTStr("DesktopTestStop"));
	button->setChecked(true);
	const QString file = SoundFile();
	if (!IsReadableRegularFile(file.toUtf8().constData())) {
		ShowError(QTStr("TestSoundMissing"));
		return;
	}
	player->setMedia(QUrl::fromLocalFile(file));
	player->setVolume(100);
	player->play();
}

void TestSoundPlayer::Stop()
{
	running = false;
	button->setText(QTStr("DesktopTestStart"));
	button->setChecked(false);
	player->stop();
}

void TestSoundPlayer::ShowError(const QString &text)
{
	errorLabel->setText(text);
	errorLabel->show();
}
