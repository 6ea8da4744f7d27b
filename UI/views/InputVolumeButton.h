#pragma once

#include "SvgIconSet.h"
#include "VolumeMeter.h"

#include <QColor>
#include <QPixmap>

// The microphone mute button with its level built in: a microphone icon per mouse state
// and mute state, and over the unmuted one a level icon of six steps. A click asks for the
// other mute state; the flag follows the source's "mute" signal. The meter timer repaints
// it, so mouse events only store the state.
class InputVolumeButton : public VolumeMeter
{
	Q_OBJECT
	Q_PROPERTY(QColor roundColor READ GetRoundColor WRITE SetRoundColor)

public:
	enum MouseState { Normal = 0, Hover = 1, Pressed = 2 };

	InputVolumeButton(obs_source_t *source, QWidget *parent = nullptr);
	~InputVolumeButton() override;

	void SetRoundBackground(bool on);
	bool IsMuted() const { return muted; }
	int GetMouseState() const { return mouseState; }
	QColor GetRoundColor() const { return roundColor; }
	void SetRoundColor(const QColor &color);

	// The level icon (0..5) for a level in dB; a level on a threshold takes the upper icon.
	static int LevelIcon(float level);

public slots:
	void OnVolumeMuted(bool muted) override;

protected:
	void paintEvent(QPaintEvent *event) override;
	void enterEvent(QEvent *event) override;
	void leaveEvent(QEvent *event) override;
	void mousePressEvent(QMouseEvent *event) override;
	void mouseReleaseEvent(QMouseEvent *event) override;

private:
	QRect IconRect() const;
	const QPixmap &ButtonPicture(int icon);

	int mouseState = Normal;
	bool muted = false;
	bool roundBackground = false;
	QColor roundColor{27, 34, 54, 255};
	// Unmuted normal, hover, pressed; muted normal, hover, pressed.
	SvgIconSet buttonIcons;
	SvgIconSet levelIcons;
	// The button icons over their background at the widget's size; null when stale.
	QPixmap buttonPictures[6];
	QSize pictureSize;
	qreal pictureRatio = 0.0;
};
