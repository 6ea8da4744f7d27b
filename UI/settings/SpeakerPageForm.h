#pragma once

class QComboBox;
class QEvent;
class QLabel;
class QPushButton;
class QObject;
class QWidget;

// The form both speaker pages share: the title, the device list, mute and the level
// control in one row, the test-sound and help buttons below, the error line of the test
// sound and the (hidden) sound plug-in tip. The page passes its level control. GUI thread.
struct SpeakerPageForm {
	QComboBox *deskCombo = nullptr;
	QPushButton *muteButton = nullptr;
	QPushButton *testAudioBtn = nullptr;
	QPushButton *audioErrorBtn = nullptr;
	QLabel *testSoundError = nullptr;
	QLabel *pluginTipLabel = nullptr;

	void Build(QWidget *page, QWidget *levelControl);

	// What both pages do alike: the mute button follows the playback mute; a press asks
	// the room to mute playback; the help pop-up; wheel events over the closed device list
	// are swallowed (true).
	void ShowMuted(bool muted);
	static void RequestPlaybackMute(bool mute);
	void ShowHelp();
	bool SwallowsWheel(QObject *object, QEvent *event) const;
};
