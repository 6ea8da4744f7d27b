#pragma once

#include <QObject>
#include <QString>

class QLabel;
class QMediaPlayer;
class QPushButton;

// The speaker pages' test sound: the button starts the sound, which repeats from its
// start until the button is pressed again. The sound lies beside the program. A missing
// or unreadable file leaves the player silent and says so in the error label; it is not
// retried, so a broken file cannot spin. Where no device can play sound, the error label
// says so and the button stays as it was. GUI thread.
class TestSoundPlayer : public QObject
{
	Q_OBJECT

public:
	TestSoundPlayer(QPushButton *button, QLabel *errorLabel, QObject *parent);
	~TestSoundPlayer() override;

	// Starts or stops the sound (the button's click).
	void Toggle();
	bool IsRunning() const { return running; }
	QMediaPlayer *Player() const { return player; }

	static QString SoundFile();
	// True when some device can play sound: a sound server's sink, or a sound card.
	static bool AnyOutputDevice();

private:
	void Stop();
	void ShowError(const QString &text);

	QPushButton *button = nullptr;
	QLabel *errorLabel = nullptr;
	QMediaPlayer *player = nullptr;
	bool running = false;
};
