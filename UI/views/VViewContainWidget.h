#pragma once

#include "ViewContainWidget.h"

class QBoxLayout;

// The vertical strip (kind 1): 227 x 128 tiles from the top, as many as the height holds,
// paged from outside with NextPage. The full-screen class view and the screen-share panel
// place one; the strip may hold the window's main view first, or only remote tiles.
class VViewContainWidget : public ViewContainWidget
{
	Q_OBJECT

public:
	// mainView may be null. A main view leaves the host layout while the strip lives.
	VViewContainWidget(QBoxLayout *hostLayout, VideoViewBase *mainView, QWidget *parentWindow);
	~VViewContainWidget() override;

	// The full-screen class view's maker of its strip: the main view must be a video view
	// (or null).
	static QWidget *MakeStrip(QBoxLayout *hostLayout, QWidget *mainView, QWidget *parent);

	int GetTileHeight() const { return tileHeight; }
	int GetTileWidth() const { return int(tileHeight * aspectRatio); }

public slots:
	void OnAddRtcUser(const SharedUserPtr &liveUser);
	void OnRemoveRtcUser(const SharedUserPtr &liveUser);
	void OnClearRtcUsers() override;
	void OnUpdateVerTable();

private:
	int tileHeight = 128;
};
