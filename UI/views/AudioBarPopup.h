#pragma once

#include <QObject>
#include <QTimer>

class QPushButton;
class QWidget;
class VolumeFaderControl;
struct obs_source;

// The volume popup of an audio-bar control: shown beside the button while the mouse is
// over the control, kept open while the mouse is over the popup, hidden 300 ms after the
// mouse leaves the control and at once when it leaves the popup. Events pass on unchanged.
class AudioBarPopup : public QObject
{
	Q_OBJECT

public:
	static constexpr int kHideDelayMs = 300;

	// Watches the control and the popup; all three outlive the filter or own it.
	AudioBarPopup(QWidget *control, QWidget *button, QWidget *popup);

	const QTimer &GetHideTimer() const { return hideTimer; }

	// Makes the popup a frameless tool window of 117 x 32 that takes no focus and shows
	// without activating.
	static void PreparePopup(QWidget *popup);
	// The volume popup of the microphone and desktop-audio controls: a fader on the source
	// with margins of 9, prepared as above.
	static VolumeFaderControl *CreateFaderPopup(obs_source *source, QWidget *control);
	// The checkable 36 x 36 "volumeButton" of the desktop-audio and playback controls, alone
	// in the control's layout.
	static QPushButton *CreateVolumeButton(QWidget *control, bool checked);

protected:
	bool eventFilter(QObject *watched, QEvent *event) override;

private:
	void ShowPopup();

	QWidget *control;
	QWidget *button;
	QWidget *popup;
	QTimer hideTimer;
};
