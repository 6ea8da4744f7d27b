#pragma once

#include "VideoViewBase.h"

// The tile of one remote RTC participant in the tile containers. The engine draws the
// participant's stream straight into the tile's native window; the tile paints only its
// style-sheet background, seen while there is no picture (video muted, no stream yet),
// and carries the overlays. GUI thread; the engine draws on threads of its own.
class UserViewWidget : public VideoViewBase
{
	Q_OBJECT

public:
	UserViewWidget(SharedUserPtr user, QWidget *parent = nullptr);
	~UserViewWidget() override;

protected:
	void paintEvent(QPaintEvent *event) override;
};
