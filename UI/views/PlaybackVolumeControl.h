#pragma once

#include <QWidget>

class QFrame;
class QPushButton;
class QSlider;
class AudioBarPopup;

// The playback control of the audio bar (RTC mode): a mute button for the engine's
// playback device, with a volume popup. A click mutes through the room client without a
// toast; a mute changed elsewhere sets the button and shows a toast. Moving the volume
// above 0 while muted unmutes.
class PlaybackVolumeControl : public QWidget
{
	Q_OBJECT

public:
	explicit PlaybackVolumeControl(QWidget *parent = nullptr);
	~PlaybackVolumeControl() override;

	QPushButton *GetButton() const { return button; }
	QFrame *GetPopup() const { return popup; }
	QSlider *GetSlider() const { return slider; }

public slots:
	void OnSliderChanged();
	void OnMutedClicked(bool checked);
	// Hub event.
	void OnPlaybackMuted(bool muted);

private:
	QPushButton *button = nullptr;
	QFrame *popup = nullptr;
	QSlider *slider = nullptr;
	AudioBarPopup *popupFilter = nullptr;
};
