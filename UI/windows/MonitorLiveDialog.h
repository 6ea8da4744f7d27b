#pragma once

#include "RtcShareEncoder.h"

#include <QBitmap>
#include <QDateTime>
#include <QDialog>
#include <QMenu>
#include <QPointer>

#include <obs.hpp>

class BasicMainWindow;
class InputVolumeButton;
class MonitorViewContain;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class LinkWatch;
class QScreen;
class QTimer;
class ToolBarSlide;
class ToolButton;

// Screen sharing while the main window is hidden. The dialog itself is the region frame (a
// translucent, always-on-top outline that shows which rectangle is published, visible only
// in region mode); it owns the floating toolbar window at the top of the screen (microphone,
// camera, members, interaction, monitor, close, start/stop and the live clock) and the
// floating camera panel. It publishes from a scene of its own with a screen capture and,
// on request, the camera; in RTC mode the RTC encoder takes the share values while it is
// open. Closing it removes the share scene (only the scene it made: the host's scenes stay,
// also when the share scene never came), restores the encoder and gives the main window
// back. GUI thread.
class MonitorLiveDialog : public QDialog
{
	Q_OBJECT

public:
	MonitorLiveDialog(QWidget *parent, OBSScene currentScene);
	~MonitorLiveDialog() override;

	// What the main window and the tests read.
	QWidget *ToolBarWindow() const { return toolBarWindow; }
	OBSScene ShareScene() const { return shareScene; }
	OBSSceneItem ScreenItem() const { return screenItem; }
	OBSSceneItem CameraItem() const { return cameraItem; }
	bool IsFullScreen() const { return fullScreen; }
	// Whether the camera is the large picture, with the screen in the corner.
	bool IsCameraLarge() const { return cameraLarge; }
	QSize AspectSize() const { return QSize(aspectWidth, aspectHeight); }
	QMenu *MonitorMenu() const { return menu; }
	MonitorViewContain *CameraPanel() const;
	// The share values in force; the saved ones come back at close.
	const RtcEncoderValues &SavedRtcEncoder() const { return savedRtcEncoder; }
	// The live clock's text for whole seconds.
	static QString FormatDuration(qint64 seconds);
	// While the live is on and a link the class depends on is down, the clock's place says
	// the live is reconnecting (the main window, hidden meanwhile, cannot).
	void WatchLinks(LinkWatch *links);

public slots:
	void OnScreenChanged(QScreen *screen);
	void OnCloseMonitor();
	void OnOpenCamera();
	void OnNewMonitor();
	void OnWebInteract();
	void OnDevsSettings();
	void OnStartStream();
	void OnMonitorIndexChanged();
	void OnMonitorTypeChanged();
	void OnRoomStart(bool success, qlonglong startTime);
	void OnRoomStop(int code);
	void OnAddSource(OBSSource scene);
	void OnAddSceneItem(OBSSceneItem item);
	void OnRemoveSceneItem(OBSSceneItem item);
	void OnSetMonitor(OBSSceneItem item);
	// The camera panel's switch: the camera and the screen change places.
	void OnSwitchLarge();

protected:
	bool event(QEvent *event) override;
	bool eventFilter(QObject *watched, QEvent *event) override;
	void mousePressEvent(QMouseEvent *event) override;
	void mouseReleaseEvent(QMouseEvent *event) override;
	void mouseMoveEvent(QMouseEvent *event) override;
	void paintEvent(QPaintEvent *event) override;
	void closeEvent(QCloseEvent *event) override;

private:
	void BuildToolBar();
	void FitChangingTexts();
	void PlaceToolBar();
	void RebuildMonitorMenu();
	void SwapRtcEncoder(bool save);
	void UpdateDuration();
	void StartClock();
	void ShowLinks();
	bool StartsOwnLive() const;
	void RecomputeAspect();
	void ShowRegionFrame();
	void UpdateRegionCrop();
	void SetScreenCrop(int left, int top, int right, int bottom);
	// The published picture: the large item fills the canvas, the camera (or, switched,
	// the screen) sits over it in the top-right corner.
	void LayOutShare();
	// The screen being shared changed its geometry, or went away.
	void FollowScreen(QScreen *screen);
	void CurrentScreenGone();
	// The camera panel (the floating camera and stage view).
	void CreateCameraPanel();
	void SetPanelCamera(OBSSource source);
	void ClearPanelCamera();
	bool PanelHasCamera() const;

	int outputMode = 0;
	BasicMainWindow *mainWindow = nullptr;
	QFrame *toolBarFrame = nullptr;
	QPointer<QWidget> toolBarWindow;
	ToolBarSlide *slide = nullptr;
	QLabel *durationLabel = nullptr;
	QPointer<LinkWatch> links;
	bool linkDown = false;
	QPointer<QMenu> menu;
	InputVolumeButton *audioButton = nullptr;
	ToolButton *cameraButton = nullptr;
	ToolButton *membersButton = nullptr;
	ToolButton *interactButton = nullptr;
	ToolButton *monitorButton = nullptr;
	QPushButton *closeButton = nullptr;
	QPushButton *startButton = nullptr;
	// Empty until the scene the dialog asked for arrives.
	OBSScene shareScene;
	bool shareSceneAsked = false;
	OBSSource microphone;
	OBSSource screenSource;
	OBSSource cameraSource;
	OBSSceneItem screenItem;
	OBSSceneItem cameraItem;
	QPointer<MonitorViewContain> panel;
	bool fullScreen = true;
	bool cameraLarge = false;
	bool pressed = false;
	QPoint dragOffset;
	int corner = 0;
	bool maskPending = false;
	QBitmap frameShape;
	int aspectWidth = 16;
	int aspectHeight = 9;
	QPointer<QScreen> currentScreen;
	QPoint screenOrigin;
	QSize screenSize;
	bool menuStale = true;
	QDateTime startTime;
	QTimer *durationTimer = nullptr;
	RtcEncoderValues savedRtcEncoder;
	bool closed = false;
};
