#pragma once

#include "VideoViewHost.h"

#include <QDialog>

#include <obs.hpp>

class OBSQTDisplay;
class QFrame;
class QTimer;
class QVBoxLayout;
class StatusButton;
class ToolButton;
class VViewContainWidget;
class WindowHelper;

// The small floating panel that stands in for the hidden main window while the screen is
// shared: the local camera over a vertical strip of the stage's remote tiles, with a title
// strip that drags it and hides its body, and a bottom strip whose switch swaps the camera
// and the screen in the published picture (it pages the tiles while there is no camera, or
// the strip is expanded) and whose other button expands the strip to four tiles. The share dialog creates it without a parent, gives it
// the share scene's camera and takes it away. Its height follows what it shows: each shown
// view is one tile high plus a pixel. GUI thread.
class MonitorViewContain : public QDialog, public VideoViewHost
{
	Q_OBJECT

public:
	explicit MonitorViewContain(QWidget *parent);
	~MonitorViewContain() override;

	// The first camera wins: a second one while a view exists is ignored.
	void SetCameraSource(OBSSource source);
	void ClearCameraSource();

	// What the share dialog and the tests read.
	bool HasCameraView() const { return cameraView != nullptr; }
	VViewContainWidget *GetTileStrip() const { return tileStrip; }
	int GetTileWidth() const { return tileWidth; }

	static constexpr int titleHeight = 32;
	static constexpr int bottomHeight = 32;
	// After a click on switch or expand both stay disabled this long, so the strip's
	// layout (1000 ms after a change) settles before the next page.
	static constexpr int buttonPauseMs = 3000;
	// The most tiles the collapsed panel shows below the camera.
	static constexpr int maxShownTiles = 4;

signals:
	// The switch while the camera shows: the camera and the screen should change places.
	void SwitchWanted();

public slots:
	// The tile strip's tiles changed.
	void OnVideoViewChange() override;
	void OnHideContain(bool checked);
	void OnExpandContan(bool checked);
	void OnSwitchView();

protected:
	void paintEvent(QPaintEvent *event) override;
	void resizeEvent(QResizeEvent *event) override;

private:
	QFrame *BuildTitleStrip();
	QFrame *BuildBottomStrip();
	// Strip and panel for n shown views, each a tile high plus a pixel.
	void FitViews(int n);
	int ShownTiles() const;
	void PauseButtons();
	// The camera view and its draw callback go, and the source is let go.
	void DropCameraView();
	// Graphics thread.
	static void RenderCamera(void *data, uint32_t cx, uint32_t cy);

	const int chromeHeight = titleHeight + bottomHeight;
	VViewContainWidget *tileStrip = nullptr;
	WindowHelper *windowHelper = nullptr;
	OBSSource cameraSource;
	int expandedStripHeight = 0;
	int tileWidth = 0;
	QFrame *titleFrame = nullptr;
	QFrame *bottomFrame = nullptr;
	ToolButton *switchButton = nullptr;
	StatusButton *expandButton = nullptr;
	StatusButton *hideButton = nullptr;
	QVBoxLayout *viewsLayout = nullptr;
	OBSQTDisplay *cameraView = nullptr;
	QTimer *buttonTimer = nullptr;
};
