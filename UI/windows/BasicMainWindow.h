#pragma once

#include "EngineMetaTypes.h"
#include "FloatingPageHost.h"
#include "MainWindowGeometry.h"
#include "MediaManagerHost.h"
#include "OutputControlWidget.h"
#include "PreviewHost.h"
#include "PreviewRenderer.h"
#include "SourcePanelHost.h"
#include "VideoViewHost.h"

#include <QMainWindow>
#include <QPointer>

#include <obs.hpp>

class BasicPreview;
class ConnectModeDialog;
class DocManagerDialog;
class MainWindowFrame;
class MainWindowReactions;
class MediaManagerDialog;
class MonitorLiveDialog;
class QGridLayout;
class QStackedWidget;
class QVBoxLayout;
class ScreenShareSwitch;
class SourceControlWidget;
class SourceOperations;
class TitleBar;
class ToolButton;
class UsersTabWidget;
class WebInteractManager;
class WindowHelper;

// The common base of the three mode main windows. It composes its parts and connects them:
// the frame (title bar, left tool column with the output control, the centre page the mode
// fills, the right panel with the users tab; MainWindowFrame), the reactions to the room
// that tell the user (MainWindowReactions), the sources it puts into the current scene
// (SourceOperations), the switch into screen sharing (ScreenShareSwitch) and the drawing of
// the canvas into the mode's preview (PreviewRenderer). Each part owns its widgets and
// state and hears its own hub events; the window keeps the operations and slots other parts
// call it by, most of them handing on to a part. It starts the engine and the room, owns
// the media play-list dialog and the document manager, and shuts its parts down in order
// when the mode window closes. Dialogs that later work brings (the stage connection,
// interactions, settings) have their slots here. GUI thread.
class BasicMainWindow : public QMainWindow,
			public PreviewHost,
			public SourcePanelHost,
			public MediaManagerHost,
			public VideoViewHost,
			public FloatingPageHost,
			public OutputControlHost
{
	Q_OBJECT
	Q_PROPERTY(int previewOffsetX READ PreviewOffsetX)
	Q_PROPERTY(int previewOffsetY READ PreviewOffsetY)
	Q_PROPERTY(float previewScale READ PreviewScale)

public:
	explicit BasicMainWindow(QWidget *parent = nullptr);
	~BasicMainWindow() override;

	// Called once right after construction: builds the mode's widgets, starts the engine
	// (InitEngine), then UpdateOrientationWidgets.
	virtual void InitWindow() = 0;
	// The scene and items the preview edits (PreviewHost): those of the scene and source
	// panel unless a mode window answers otherwise.
	OBSScene GetCurrentScene() override;
	OBSSource GetCurrentSceneSource() override;
	OBSSceneItem GetSelectedSceneItem() override;
	virtual void SortScenesByNames(obs_data_array_t *order);
	virtual BasicPreview *GetPreview() = 0;
	virtual void UpdateOrientationWidgets() = 0;
	// Asked by the output control before a start or a stop; false vetoes it. A stop asks
	// the host first.
	bool CanStartLive() override;
	bool CanStopLive() override;
	OBSSceneItem GetVisibleDocumentItem() override;

	// Engine start (once, from InitWindow): the engine with the seven start strings, then
	// the room and the preview. A failed start shows "InitEngineFailed" and starts nothing.
	void InitEngine();
	bool IsEngineStarted() const { return engineStarted; }

	// The camera's mute button and the participant menu (VideoViewHost): the camera source
	// at once, the room three seconds later.
	Q_INVOKABLE void MuteLocalVideo(bool mute) override;
	void UpdateUserControls(int mode);

	// Sources and media of the current scene (the media also for the play-list dialog).
	void AddLocalMedia(const QString &path);
	void PlayMedia(const QString &path, bool play) override;
	void GetMediaState(QString &path, bool &isPlay) override;
	void RemoveMediaItem() override;
	OBSSceneItem FindSceneItem(const QString &name);

	// Screen sharing: the toolbar calls OnCloseMonitorLive when it closes.
	void SwitchMonitorLive();
	void SetCurrentScene();
	// The selected item's property panel built again once the scene's rows are listed
	// (the share's own scene had the band meanwhile; the selection itself did not change).
	void ShowSelectedItemPanelLater();
	bool IsSharingScreen() const;

	// Shutdown, from the mode window's close handling: the parts and dialogs, the preview,
	// the collection saved once, the lists. The process's services stay until the last
	// window is gone.
	void ClearPreview();
	bool IsClosing() const { return closing; }

	// Shows a floating page over the window (the web dialogs, FloatingPageHost).
	Q_INVOKABLE void LayoutWebView(QWidget *view) override;
	// Runs the document manager modally, made on first use; its result.
	int OpenDocManager();
	// What the source property panels ask (SourcePanelHost): the play-list, and the
	// preview's interaction mode for drawing on the scene.
	int GetMediaPlayMode() override;
	void SetMediaPlayMode(int mode) override;
	void PlayNextMedia() override;
	bool IsPreviewInteractive() override;
	void SetPreviewInteractive(bool interactive) override;

	// What the mode windows, the tests and the preview read.
	MainWindowFrame *Frame() const { return frame; }
	QStackedWidget *MainWidget() const;
	SourceControlWidget *SourceControl() const;
	UsersTabWidget *UsersTab() const;
	TitleBar *GetTitleBar() const;
	OutputControlWidget *OutputControl() const;
	SourceOperations *Sources() const { return sources; }
	// The screen-share dialog while sharing, else null.
	MonitorLiveDialog *ShareDialog() const;
	CanvasPlacement PreviewPlacement() const { return renderer.Placement(); }
	int PreviewOffsetX() const { return renderer.Placement().offsetX; }
	int PreviewOffsetY() const { return renderer.Placement().offsetY; }
	float PreviewScale() const { return renderer.Placement().scale; }
	bool HasBackdrop() const { return renderer.HasBackdrop(); }

	// Whether the item's source is a media file ("ffmpeg_source").
	static bool IsMediaItem(obs_sceneitem_t *item);
	// Render thread: the preview's draw callback, data the window.
	static void DrawPreview(void *data, uint32_t cx, uint32_t cy);

public slots:
	void OnSelectMode();
	virtual void OnAddMonitorCapture();
	void OnAddWindowCaptrue(QString windowName, QString windowId);
	void OnOpenMediaManager();
	void OnMediaPlayStatus(bool playing);
	// Hub events: the play-list follows the play state of the last media item added.
	virtual void OnAddSceneItem(OBSSceneItem item);
	virtual void OnRemoveSceneItem(OBSSceneItem item);
	void OnAddAVConnectClicked();
	void OnAddInteractClicked();
	void OnResizePreview(uint cx, uint cy);
	void OnResizeVideo();
	void OnSaveProject() override;
	void OnRoomStart(bool success, qlonglong startTime);
	void OnRoomStop(int code);
	void OnLocalMuteVideo(bool muted);
	void OnLocalMuteAudio(bool muted);
	void OnRtmpConnectStatus(int status);
	void OnRTCConnectStatus(int status);
	void OnDeviceSettings();
	void OnSystemSettings();
	void OnShareWatch();
	void OnShowMaxRestore(bool maximized);
	void OnOpenHelper();
	void OnAlwaysOnTop(bool checked);
	void OnRoomExit(int code);
	void OnToggleUserTab();
	void OnOpenRoomConnect(bool open);
	void OnClientFailed(QString message);
	void OnClientDisconnect(QString message);
	// The cloud-class window brings the media item's view to the centre of its page when
	// local media has been added; the other windows do nothing.
	virtual void OnVideoToCenterView();
	// What every mode window answers: the hub's "OnOutputModeChanged", entering and
	// leaving screen sharing (the toolbar calls OnCloseMonitorLive when it closes), and the
	// layout of the stage's tiles (0 strip, 2 grid; the stage-connection dialog's choice).
	virtual void OnOutputModeChanged(int mode) = 0;
	virtual void OnCreateMonitorLive() = 0;
	virtual void OnCloseMonitorLive() = 0;
	virtual void OnAdjustVideoView(int mode) = 0;

private slots:
	void OnAddCallClicked();
	void OnLocalConnectResponse();
	void OnLocalInviteRequest();
	void OnLocalConnectFailed();
	void OnRemoteInviteAnswer(SharedUserPtr user, bool accept);
	void OnConnectStatusChanged(SharedUserPtr user, int status);

protected:
	void resizeEvent(QResizeEvent *event) override;
	void showEvent(QShowEvent *event) override;

	// Hooks the preview to the canvas: the backdrop, the draw callback on its display, its
	// sizes and its item menu. After a successful engine start.
	void InitPreview();
	void ShowPreviewMenu(const QPoint &pos);
	// Closes every dialog among the window's children.
	void CloseChildDialogs();
	// The first step of a mode window's close: while live, the question whether to finish
	// (no keeps the window); then the dialogs that edit the scene finish their own way.
	// True when the window goes on to close and takes its widgets down.
	bool AcceptClose(QCloseEvent *event);
	// The modal window-capture picker.
	void ExecWindowCapturePicker();
	void AttachDrawCallback();
	void DetachDrawCallback();
	// A toast over the window's pages.
	void ShowToast(const char *textKey, int level);

	// The centre page the mode window fills.
	QWidget *CenterPage() const;
	QVBoxLayout *CenterLayout() const;
	QVBoxLayout *CenterInnerLayout() const;
	// The right panel's layout (the users tab at the bottom) and the stage-call button.
	QVBoxLayout *RightLayout() const;
	ToolButton *CallButton() const;
	// The document manager when it has been made.
	DocManagerDialog *DocManager() const;
	// A mode window's own button at the top of the left column.
	ToolButton *AddModeButton(const char *name, const char *textKey, const char *normalIcon,
				  const char *hoverIcon);

	// Height of the tile strip when it holds more than one tile.
	static constexpr int videoStripHeight = 81;

private:
	void ConnectParts();
	void SubscribeEvents();
	// Hears the play state of the scene item's media source (one at a time).
	void WatchMediaPlay(obs_sceneitem_t *item);
	// The play-lists, made on first use (also without being shown: the player bar's mode
	// and the end of a file need them), on the current scene's list; null while closing.
	MediaManagerDialog *PlayLists();
	// On the thread that emits "play_changed".
	static void MediaPlayChanged(void *data, calldata_t *params);

	PreviewRenderer renderer;
	QPointer<WindowHelper> windowHelper;
	QWidget *centralwidget = nullptr;
	QGridLayout *gridLayout = nullptr;
	MainWindowFrame *frame = nullptr;
	MainWindowReactions *reactions = nullptr;
	ScreenShareSwitch *screenShare = nullptr;
	SourceOperations *sources = nullptr;
	int screenWidth = 0;
	int screenHeight = 0;
	bool closing = false;
	// The preview whose display draws with DrawPreview; set and cleared on the GUI thread
	// while no frame draws, read on the render thread.
	BasicPreview *drawnPreview = nullptr;
	bool engineStarted = false;
	// The play-list, made on its first opening and kept for the window's life.
	QPointer<MediaManagerDialog> mediaManagerDialog;
	// The interaction modules' grid and pages, made on the first press of the button.
	QPointer<WebInteractManager> interactManager;
	// The document manager, made on its first opening and kept for the window's life.
	QPointer<DocManagerDialog> docManagerDialog;
	// The stage-connection dialog, made on the first "AVConnect" while live and kept.
	QPointer<ConnectModeDialog> connectModeDialog;
	OBSSignal mediaPlaySignal;
	OBSWeakSource watchedMedia;
};
