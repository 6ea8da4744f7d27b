#pragma once

#include "ViewContainWidget.h"

#include <string>

class QFrame;
class QPushButton;

// The horizontal strip (kind 0): element 0 (the main view, or the tile of the engine's
// main-view user) fills the window's main area in the host layout; the other tiles form a
// paged strip of 144 x 81 tiles with page buttons at its right. When the user in the main
// area leaves, the host takes it back.
class HViewContainWidget : public ViewContainWidget
{
	Q_OBJECT

public:
	HViewContainWidget(QBoxLayout *hostLayout, VideoViewBase *mainView, QWidget *parentWindow);
	~HViewContainWidget() override;

	int GetTileHeight() const { return tileHeight; }
	int GetTileWidth() const { return int(tileHeight * aspectRatio); }
	const std::string &GetMainViewUid() const { return mainViewUid; }
	QFrame *GetControlFrame() const { return controlFrame; }

	// Shows the current page without a full layout; nothing while a layout is pending.
	void ShowPage();

public slots:
	void OnAddRtcUser(const SharedUserPtr &liveUser);
	void OnRemoveRtcUser(const SharedUserPtr &liveUser);
	void OnClearRtcUsers() override;
	void OnEngineMainView(const QString &mainView);
	void OnUpdateHorTable();
	void OnPageLeftChanged();
	void OnPageRightChanged();

protected:
	// Page 0; the strip's tiles (not element 0) hidden until the layout 1000 ms later.
	void resizeEvent(QResizeEvent *event) override;
	void paintEvent(QPaintEvent *event) override;

private:
	// Tiles per page (columns) and last page (rows) for the current width; false when not
	// one tile fits.
	bool CountPages();
	void UpdatePageControls();
	void ClearStripViews();
	// The view that takes the main area when its holder leaves: the master's tile, else
	// the window's own main view.
	size_t HostView() const;

	int tileHeight = 81;
	std::string mainViewUid;
	QFrame *controlFrame;
	QPushButton *lastViewBtn;
	QPushButton *nextViewBtn;
};
