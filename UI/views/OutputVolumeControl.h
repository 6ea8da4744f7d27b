#pragma once

#include <QWidget>

#include <obs.hpp>

class QPushButton;
class VolumeFaderControl;
class AudioBarPopup;

// The desktop-audio control of the audio bar (outside RTC mode): a mute button for what
// the output records of the desktop, with a volume popup for the desktop-audio source
// (channel 1). A click mutes through the room client and confirms with a toast; a mute
// changed elsewhere only sets the button.
class OutputVolumeControl : public QWidget
{
	Q_OBJECT

public:
	explicit OutputVolumeControl(QWidget *parent = nullptr);
	~OutputVolumeControl() override;

	QPushButton *GetButton() const { return button; }
	VolumeFaderControl *GetPopup() const { return popup; }

public slots:
	void OnMutedClicked(bool checked);
	// Hub event.
	void OnPlaybackMuted(bool muted);

private:
	QPushButton *button = nullptr;
	VolumeFaderControl *popup = nullptr;
	OBSSource source;
	AudioBarPopup *popupFilter = nullptr;
};
