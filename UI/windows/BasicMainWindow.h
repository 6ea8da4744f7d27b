#pragma once

#include "EngineMetaTypes.h"
#include "MainWindowGeometry.h"
#include "MediaManagerHost.h"
#include "PreviewHost.h"
#include "PreviewRenderer.h"
#include "SourcePanelHost.h"

#include <QMainWindow>
#include <QPointer>

#include <obs.hpp>

#include <functional>
#include <memory>

class DocManagerDialog;
class MainWindowReactions;
class MediaManagerDialog;
class BasicPreview;
class OutputControlWidget;
class QFrame;
class QGridLayout;
class QStackedWidget;
class QTimer;
class QVBoxLayout;
class ScreenShareSwitch;
class SourceControlWidget;
class SourceOperations;
class TitleBar;
class ToolButton;
class UsersListWidget;
class UsersTabWidget;
class WebViewWidget;
class WindowHelper;

// The common base of the three mode main windows. It builds the frame they share: the
// title bar, the left tool column (mode buttons, the stage and interaction buttons, the
// audio controls, the output control's place), the centre page the mode fills and the right
// panel with the users tab (chat page, scene and source panel, participants). It starts the
// engine and the room, draws the canvas into the mode's preview, puts sources into the
// current scene for the user, hears eighteen hub events, and shuts everything down in order
// when the mode window closes. Pieces that later work brings (the share tip, the
// stage-connection, screen-share and interaction dialogs, the settings) have their places
// here and are simply absent until then. It owns the media play-list dialog and plays the
// scene's media item for it (MediaManagerHost), and the document manager. GUI thread.
class BasicMainWindow : public QMainWindow,
			public PreviewHost,
			public SourcePanelHost,
			public MediaManagerHost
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
	// The scene and items the preview edits (PreviewHost).
	OBSScene GetCurrentScene() override = 0;
	OBSSource GetCurrentSceneSource() override = 0;
	OBSSceneItem GetSelectedSceneItem() override = 0;
	virtual void SortScenesByNames(obs_data_array_t *order) = 0;
	virtual BasicPreview *GetPreview() = 0;
	virtual void UpdateOrientationWidgets() = 0;
	virtual bool CanStartLive();
	virtual bool CanStopLive();
	OBSSceneItem GetVisibleDocumentItem() override;

	// Engine start (once, from InitWindow): the engine with the seven start strings, then
	// the room and the preview. A failed start shows "InitEngineFailed" and starts nothing.
	void InitEngine();
	bool IsEngineStarted() const { return engineStarted; }

	// Invoked by name from the participant menu and the video views' mute buttons.
	Q_INVOKABLE void MuteLocalVideo(bool mute);
	void UpdateUserControls(int mode);

	// Sources and media of the current scene (the media also for the play-list dialog).
	void AddLocalMedia(const QString &path);
	void PlayMedia(const QString &path, bool play) override;
	void GetMediaState(QString &path, bool &isPlay) override;
	void RemoveMediaItem() override;
	OBSSceneItem FindSceneItem(const QString &name);

	// Screen sharing (ScreenShareSwitch): the toolbar invokes "OnCloseMonitorLive" by name
	// when it closes.
	void SwitchMonitorLive();
	void SetCurrentScene();
	bool IsSharingScreen() const;

	// Shutdown, from the mode window's close handling: dialogs, preview, the collection saved
	// once, the lists, then the room client and the hub.
	void ClearPreview();
	bool IsClosing() const { return closing; }

	// Invoked by name by the web dialogs: shows a floating page over the window.
	Q_INVOKABLE void LayoutWebView(QWidget *view);
	// Runs the document manager modally, made on first use; its result.
	int OpenDocManager();
	// What the source property panels ask (SourcePanelHost): the play-list, and the
	// preview's interaction mode for drawing on the scene.
	int GetMediaPlayMode() override;
	void SetMediaPlayMode(int mode) override;
	void PlayNextMedia() override;
	bool IsPreviewInteractive() override;
	void SetPreviewInteractive(bool interactive) override;

	// What the helpers and the preview read.
	QStackedWidget *MainWidget() const { return mainWidget; }
	SourceControlWidget *SourceControl() const { return sourceControl; }
	UsersTabWidget *UsersTab() const { return usersTab; }
	TitleBar *GetTitleBar() const { return titleBar; }
	OutputControlWidget *OutputControl() const { return outputControl; }
	SourceOperations *Sources() const { return sources; }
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
	void OnSaveProject();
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
	// The modal window-capture picker.
	void ExecWindowCapturePicker();
	void AttachDrawCallback();
	void DetachDrawCallback();

	PreviewRenderer renderer;
	QPointer<WindowHelper> windowHelper;
	QWidget *centralwidget = nullptr;
	QGridLayout *gridLayout = nullptr;
	TitleBar *titleBar = nullptr;
	QFrame *leftFrame = nullptr;
	ToolButton *addInteract = nullptr;
	ToolButton *openAVConnect = nullptr;
	ToolButton *callButton = nullptr;
	OutputControlWidget *outputControl = nullptr;
	QVBoxLayout *leftLayout = nullptr;
	QVBoxLayout *leftTopLayout = nullptr;
	QVBoxLayout *volumeLayout = nullptr;
	int videoStripHeight = 81;
	QWidget *centerPage = nullptr;
	QVBoxLayout *centerLayout = nullptr;
	QVBoxLayout *centerInnerLayout = nullptr;
	QStackedWidget *mainWidget = nullptr;
	QFrame *rightFrame = nullptr;
	QVBoxLayout *rightLayout = nullptr;
	SourceControlWidget *sourceControl = nullptr;
	UsersListWidget *usersList = nullptr;
	UsersTabWidget *usersTab = nullptr;
	WebViewWidget *chatWebView = nullptr;
	int screenWidth = 0;
	int screenHeight = 0;
	bool closing = false;

private:
	friend class MainWindowFrame;
	friend class MainWindowReactions;
	friend class ScreenShareSwitch;

	void SubscribeEvents();
	// Hears the play state of the scene item's media source (one at a time).
	void WatchMediaPlay(obs_sceneitem_t *item);
	// On the thread that emits "play_changed".
	static void MediaPlayChanged(void *data, calldata_t *params);

	SourceOperations *sources = nullptr;
	// The preview whose display draws with DrawPreview; set and cleared on the GUI thread
	// while no frame draws, read on the render thread.
	BasicPreview *drawnPreview = nullptr;
	std::unique_ptr<MainWindowReactions> reactions;
	std::unique_ptr<ScreenShareSwitch> screenShare;
	bool engineStarted = false;
	// The play-list, made on its first opening and kept for the window's life.
	QPointer<MediaManagerDialog> mediaManagerDialog;
	// The document manager, made on its first opening and kept for the window's life.
	QPointer<DocManagerDialog> docManagerDialog;
	OBSSignal mediaPlaySignal;
	OBSWeakSource watchedMedia;
};
