#pragma once

class QComboBox;
class QLabel;
class QPushButton;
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
};
