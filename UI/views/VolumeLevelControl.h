#pragma once

#include "SvgIconSet.h"
#include "VolumeMeter.h"

// The level icon of the local user's video tile: nine steps of the microphone's level, or
// the mute icon while the microphone is muted. Its overlay shows only the icon's strokes
// over the video (OverlayMask::kShape).
class VolumeLevelControl : public VolumeMeter
{
	Q_OBJECT

public:
	VolumeLevelControl(obs_source_t *source, QWidget *parent = nullptr);
	~VolumeLevelControl() override;

	bool IsMuted() const { return muted; }
	// The level icon (0..8) for a level in dB; a level on a threshold takes the upper icon.
	static int LevelIcon(float level);

public slots:
	// From the source's "mute" signal, and from the tile with the local user's mute state.
	void OnVolumeMuted(bool muted) override;

protected:
	void paintEvent(QPaintEvent *event) override;

private:
	bool muted = false;
	// The icon whose shape the overlay has, and at which size.
	int shapedIcon = -1;
	QSize shapedSize;
	// Levels 0..8, then the mute icon.
	SvgIconSet icons;
};
