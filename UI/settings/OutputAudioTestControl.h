#pragma once

#include "SpeakerPageForm.h"

#include <QWidget>

#include <obs.hpp>

class SourcePanelHost;
class TestSoundPlayer;
class VolumeFaderControl;

// The device dialog's speaker page outside RTC output: the desktop-audio source (output
// channel 1) with its device list, volume and the playback mute of the local user, and
// the test sound. GUI thread.
class OutputAudioTestControl : public QWidget
{
	Q_OBJECT

public:
	OutputAudioTestControl(SourcePanelHost *host, QWidget *parent = nullptr);
	~OutputAudioTestControl() override;

	TestSoundPlayer *TestSound() const { return testSound; }

public slots:
	void on_deskCombo_activated(int index);
	void OnPlaybackMuted(bool muted);
	void on_muteButton_clicked(bool checked);
	void on_audioErrorBtn_clicked();
	void on_testAudioBtn_clicked();

protected:
	bool eventFilter(QObject *object, QEvent *event) override;

private:
	SourcePanelHost *host = nullptr;
	OBSSource source;
	SpeakerPageForm form;
	VolumeFaderControl *fader = nullptr;
	TestSoundPlayer *testSound = nullptr;
};
