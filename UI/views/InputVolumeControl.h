#pragma once

#include <QWidget>

#include <obs.hpp>

class InputVolumeButton;
class VolumeFaderControl;
class AudioBarPopup;

// The microphone control of the main window's audio bar: the round microphone button with
// its level, and a volume popup beside it while the mouse is over the control. Without a
// microphone (channel 2 empty) it shows a silent button that does nothing.
class InputVolumeControl : public QWidget
{
	Q_OBJECT

public:
	explicit InputVolumeControl(QWidget *parent = nullptr);
	~InputVolumeControl() override;

	InputVolumeButton *GetButton() const { return button; }
	VolumeFaderControl *GetPopup() const { return popup; }

private:
	OBSSource source;
	InputVolumeButton *button = nullptr;
	VolumeFaderControl *popup = nullptr;
	AudioBarPopup *popupFilter = nullptr;
};
