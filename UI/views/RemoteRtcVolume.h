#pragma once

#include "SvgIconSet.h"

#include <QWidget>

// The level icon of a remote user's tile, fed with the level 0..9 that the RTC output
// reports for that user, or the mute icon while the user's audio is muted. Its overlay
// shows only the icon's strokes over the video (OverlayMask::kShape).
class RemoteRtcVolume : public QWidget
{
	Q_OBJECT

public:
	explicit RemoteRtcVolume(QWidget *parent = nullptr);

	// Levels outside 0..9 show the nearest end of the range.
	void SetLevel(int level);
	int GetLevel() const { return level; }
	bool IsMuted() const { return muted; }

public slots:
	void OnVolumeMuted(bool muted);

protected:
	void paintEvent(QPaintEvent *event) override;
	void resizeEvent(QResizeEvent *event) override;

private:
	int IconIndex() const;
	void UpdateShape();

	int level = 0;
	bool muted = false;
	// Levels 0..9, then the mute icon.
	SvgIconSet icons;
};
