#pragma once

#include "SpeakerPageForm.h"

#include <QWidget>

class QSlider;
class TestSoundPlayer;

// The device dialog's speaker page in RTC output: the RTC engine's playback device, its
// volume (0 mutes only in appearance: the mute button shows it, nothing is muted) and
// mute, and the test sound. GUI thread.
class PlaybackDevsTestControl : public QWidget
{
	Q_OBJECT

public:
	explicit PlaybackDevsTestControl(QWidget *parent = nullptr);
	~PlaybackDevsTestControl() override;

	TestSoundPlayer *TestSound() const { return testSound; }

public slots:
	void on_deskCombo_activated(int index);
	void volumeSliderValueChanged(int value);
	void on_muteButton_clicked(bool checked);
	void on_audioErrorBtn_clicked();
	void on_testAudioBtn_clicked();
	void OnPlaybackMuted(bool muted);

protected:
	bool eventFilter(QObject *object, QEvent *event) override;

private:
	SpeakerPageForm form;
	QSlider *volumeSlider = nullptr;
	TestSoundPlayer *testSound = nullptr;
};
