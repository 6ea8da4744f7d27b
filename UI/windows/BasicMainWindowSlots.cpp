// The main window's services and slots that other parts call it by: sources and media of
// the current scene, screen sharing, the room's events handed on to the parts that show
// them, and the title bar's buttons.
#include "BasicMainWindow.h"
#include "BaicWindowCaptrue.h"
#include "BasicPreview.h"
#include "BasicSystemSetting.h"
#include "DevicesSettingsDialog.h"
#include "BasicTips.h"
#include "ConnectModeDialog.h"
#include "DesktopOpen.h"
#include "DocManagerDialog.h"
#include "MainWindowFrame.h"
#include "MainWindowReactions.h"
#include "MediaManagerDialog.h"
#include "OBSApp.h"
#include "OutputSelectDialog.h"
#include "PendingVideoReset.h"
#include "RoomClient.h"
#include "ScreenShareSwitch.h"
#include "SourceControlWidget.h"
#include "SourceOperations.h"
#include "ThreadCalls.h"
#include "TitleBar.h"
#include "WebInteractManager.h"
#include "WidgetHelpers.h"
#include "WindowStandIn.h"

#include <QAction>
#include <QDialog>
#include <QPointer>
#include <QStackedWidget>
#include <QUrl>

#include <enginekit/EngineSourceIds.h>
#include <enginekit/LiveCoreEngine.h>

#include <util/config-file.h>

#include <cstring>

// Sources and media.

void BasicMainWindow::AddLocalMedia(const QString &path)
{
	sources->AddLocalMedia(path);
}

void BasicMainWindow::PlayMedia(const QString &path, bool play)
{
	sources->PlayMedia(path, play);
}

void BasicMainWindow::GetMediaState(QString &path, bool &isPlay)
{
	sources->GetMediaState(path, isPlay);
}

void BasicMainWindow::RemoveMediaItem()
{
	sources->RemoveMediaItem();
}

OBSSceneItem BasicMainWindow::FindSceneItem(const QString &name)
{
	// The UTF-8 copy lives until the end of this statement, so the pointer is good for this call
	// and must not be kept.
	return SourceControl()->FindSceneItemByName(name.toUtf8().constData());
}

void BasicMainWindow::OnAddMonitorCapture()
{
	// sender() is the menu's action when its signal runs this slot. Called directly the slot has
	// no sender: the id is then empty, matches neither kind and nothing is added.
	auto *action = qobject_cast<QAction *>(sender());
	const QString id = action ? action->data().toString() : QString();
	// A monitor capture is added straight away, while a window capture first needs the user to
	// pick the window.
	if (id == EngineSourceIds::MonitorCapture)
		sources->AddMonitorCapture();
	else if (id == EngineSourceIds::WindowCapture)
		ExecWindowCapturePicker();
}

void BasicMainWindow::ExecWindowCapturePicker()
{
	// Its OK reaches OnAddWindowCaptrue, queued.
	QPointer<BaicWindowCaptrue> picker = new BaicWindowCaptrue(this);
	// exec() runs its own event loop, in which the window, the picker's parent, may be destroyed
	// and take the picker with it. The QPointer is then null and the delete below does nothing.
	picker->exec();
	delete picker;
}

void BasicMainWindow::OnAddWindowCaptrue(QString windowName, QString windowId)
{
	sources->AddWindowCapture(windowName, windowId);
}

MediaManagerDialog *BasicMainWindow::PlayLists()
{
	// No dialog is made once the window is closing, which is why each caller tests the result for
	// null.
	if (closing)
		return nullptr;
	// Made at the first need and kept, so play mode and list calls work on the same dialog the
	// user opens.
	if (!mediaManagerDialog)
		mediaManagerDialog = new MediaManagerDialog(this, RoomClient::Login().account);
	// A media item loaded with the scenes plays before any was added here.
	WatchMediaPlay(SourceControl()->FindSceneItemByKind(EngineSourceIds::Media, false));
	// The list is read anew while the dialog is hidden. On screen it is left alone, so a call such
	// as PlayNextMedia does not reload the list under the user.
	if (!mediaManagerDialog->isVisible())
		mediaManagerDialog->LoadSceneMedia();
	return mediaManagerDialog;
}

void BasicMainWindow::OnOpenMediaManager()
{
	if (MediaManagerDialog *dialog = PlayLists())
		dialog->exec();
}

void BasicMainWindow::OnMediaPlayStatus(bool playing)
{
	// OnAddSceneItem can start the watch before the dialog was ever needed, so a play status may
	// arrive with no dialog to show it.
	if (mediaManagerDialog)
		mediaManagerDialog->SetPlayingStatus(playing);
}

bool BasicMainWindow::IsMediaItem(obs_sceneitem_t *item)
{
	// The source is borrowed from the item: libobs adds no reference here, so there is nothing to
	// release. A null item counts as no media.
	obs_source_t *source = item ? obs_sceneitem_get_source(item) : nullptr;
	return source && std::strcmp(obs_source_get_id(source), EngineSourceIds::Media) == 0;
}

void BasicMainWindow::OnAddSceneItem(OBSSceneItem item)
{
	// The media item added last takes over the watch from the one before.
	if (IsMediaItem(item))
		WatchMediaPlay(item);
}

void BasicMainWindow::OnRemoveSceneItem(OBSSceneItem item)
{
	// The watch ends when the item removed shows the watched source. With A added and then B, B is
	// watched, and removing A changes nothing.
	if (IsMediaItem(item) &&
	    obs_weak_source_references_source(watchedMedia, obs_sceneitem_get_source(item))) {
		mediaPlaySignal.Disconnect();
		watchedMedia = nullptr;
	}
}

void BasicMainWindow::WatchMediaPlay(obs_sceneitem_t *item)
{
	obs_source_t *source = item ? obs_sceneitem_get_source(item) : nullptr;
	// A source already watched keeps its connection, so PlayLists can call this every time without
	// connecting again.
	if (!source || obs_weak_source_references_source(watchedMedia, source))
		return;
	// The old source is let go first: one source at a time reports to the dialog, and a media item
	// left behind cannot change the status shown.
	mediaPlaySignal.Disconnect();
	mediaPlaySignal.Connect(obs_source_get_signal_handler(source), "play_changed",
				MediaPlayChanged, this);
	// A weak reference tells the source apart later without keeping it alive after the scene drops
	// it.
	watchedMedia = OBSGetWeakRef(source);
}

void BasicMainWindow::MediaPlayChanged(void *data, calldata_t *params)
{
	// libobs runs this on the thread that raised the signal, so the dialog must not be touched
	// here. The status is read out now because the call data does not outlive the callback; the
	// copied bool goes to the window's thread.
	auto *window = static_cast<BasicMainWindow *>(data);
	const bool playing = calldata_bool(params, "status");
	CallOnThreadOf(window, [window, playing] { window->OnMediaPlayStatus(playing); });
}

int BasicMainWindow::OpenDocManager()
{
	if (!docManagerDialog)
		docManagerDialog = new DocManagerDialog(this);
	return docManagerDialog->exec();
}

bool BasicMainWindow::IsPreviewInteractive()
{
	BasicPreview *preview = GetPreview();
	// Without a preview the answer is no, and the setter below does nothing.
	return preview && preview->IsInteractive();
}

void BasicMainWindow::SetPreviewInteractive(bool interactive)
{
	if (BasicPreview *preview = GetPreview())
		preview->SetInteractive(interactive);
}

// The scene's mode and list as the play-list file holds them, whether or not the dialog
// has been opened since the start.
int BasicMainWindow::GetMediaPlayMode()
{
	// Even this read may create the dialog and load its list. While the window closes there is no
	// dialog and the answer is single play.
	MediaManagerDialog *dialog = PlayLists();
	return dialog ? dialog->GetPlayMode() : int(PlayModeSingle);
}

void BasicMainWindow::SetMediaPlayMode(int mode)
{
	if (MediaManagerDialog *dialog = PlayLists())
		dialog->SetPlayMode(mode);
}

void BasicMainWindow::PlayNextMedia()
{
	if (MediaManagerDialog *dialog = PlayLists())
		dialog->PlayNext();
}

void BasicMainWindow::OnSaveProject()
{
	// After a failed start the engine holds no scenes: saving would empty the stored ones.
	// Written off the window's thread: a slow disk holds up nothing.
	if (!closing && engineStarted)
		SourceControl()->SaveProjectInBackground();
}

void BasicMainWindow::OnVideoToCenterView() {}

// Screen sharing.

bool BasicMainWindow::IsSharingScreen() const
{
	return screenShare->IsSharing();
}

MonitorLiveDialog *BasicMainWindow::ShareDialog() const
{
	return screenShare->Dialog();
}

void BasicMainWindow::SwitchMonitorLive()
{
	screenShare->Enter(GetCurrentScene());
}

void BasicMainWindow::SetCurrentScene()
{
	// Read once, as it decides two things: how the share is left, and whether the docked tabs get
	// their sources tab back.
	const bool hasScenes = SourceControl()->SceneCount() >= 1;
	screenShare->Leave(hasScenes);
	WindowStandIn::Set(this, nullptr);
	// The window comes back even without a scene, so the user is never left without it.
	frame->DockUsersTab(hasScenes);
	// At shutdown the share is ended too, and the window must not reappear then.
	if (!screenShare->IsClosingForShutdown())
		show();
}

void BasicMainWindow::ShowSelectedItemPanelLater()
{
	// Queued, so the selection is read when the event loop gets to it, not now. With nothing
	// selected by then no panel opens, and if the window is destroyed first Qt drops the call.
	QMetaObject::invokeMethod(
	    this,
	    [this] {
		    if (OBSSceneItem item = GetSelectedSceneItem())
			    OnSelectSceneItem(item, true);
	    },
	    Qt::QueuedConnection);
}

void BasicMainWindow::OnToggleUserTab()
{
	// Outside a share the users tab is docked in the window and there is nothing to toggle.
	if (screenShare->IsSharing())
		frame->ToggleFloatingUsersTab(screenShare->ToolbarScreen());
}

// The room and the engine: each event is heard by the part that shows it; called
// directly, the window hands it on to that part.

void BasicMainWindow::MuteLocalVideo(bool mute)
{
	reactions->MuteLocalVideo(mute);
}

void BasicMainWindow::UpdateUserControls(int mode)
{
	// The mute states are reset before the frame replaces the volume controls with those of the
	// new mode.
	reactions->ResetMuteStates();
	frame->UpdateForMode(mode);
}

void BasicMainWindow::OnRoomStart(bool success, qlonglong startTime)
{
	frame->OnRoomStart(success, startTime);
}

void BasicMainWindow::OnRoomStop(int code)
{
	// The frame goes first, so the title bar and the output control have been told of the stop
	// before the reactions run.
	frame->OnRoomStop(code);
	reactions->OnRoomStop(code);
}

void BasicMainWindow::OnLocalMuteVideo(bool muted)
{
	reactions->OnLocalMuteVideo(muted);
}

void BasicMainWindow::OnLocalMuteAudio(bool muted)
{
	reactions->OnLocalMuteAudio(muted);
}

void BasicMainWindow::OnRtmpConnectStatus(int status)
{
	reactions->OnRtmpConnectStatus(status);
}

void BasicMainWindow::OnRTCConnectStatus(int status)
{
	reactions->OnRTCConnectStatus(status);
}

void BasicMainWindow::OnRoomExit(int code)
{
	reactions->OnRoomExit(code);
}

void BasicMainWindow::OnOpenRoomConnect(bool open)
{
	frame->OnOpenRoomConnect(open);
}

void BasicMainWindow::OnClientFailed(QString message)
{
	reactions->OnClientFailed(message);
}

void BasicMainWindow::OnClientDisconnect(QString message)
{
	reactions->OnClientDisconnect(message);
}

void BasicMainWindow::OnAddCallClicked()
{
	reactions->RequestStage();
}

void BasicMainWindow::OnLocalConnectResponse()
{
	reactions->OnLocalConnectResponse();
}

void BasicMainWindow::OnLocalInviteRequest()
{
	reactions->OnLocalInviteRequest();
}

void BasicMainWindow::OnLocalConnectFailed()
{
	reactions->OnLocalConnectFailed();
}

void BasicMainWindow::OnRemoteInviteAnswer(SharedUserPtr user, bool accept)
{
	reactions->OnRemoteInviteAnswer(user, accept);
}

void BasicMainWindow::OnConnectStatusChanged(SharedUserPtr user, int status)
{
	frame->OnConnectStatusChanged(user, status);
}

void BasicMainWindow::OnAddAVConnectClicked()
{
	// Without an active output there is no live to join, so a toast says so and the dialog is
	// neither made nor opened.
	if (!LiveCoreEngine::GetEngine()->IsActive()) {
		BasicTips::ShowDefaultTips(MainWidget(), QTStr("StreamFirst"));
		return;
	}
	// The signal is connected where the dialog is made. Connecting at each click would lay the
	// stage out once more per choice for every earlier opening.
	if (!connectModeDialog) {
		connectModeDialog = new ConnectModeDialog(this);
		connect(connectModeDialog, &ConnectModeDialog::VideoLayoutChosen, this,
			&BasicMainWindow::OnAdjustVideoView, Qt::DirectConnection);
	}
	connectModeDialog->exec();
}

void BasicMainWindow::OnAddInteractClicked()
{
	// Made once and kept; later clicks show the list of the same manager.
	if (!interactManager)
		interactManager = new WebInteractManager(this, frame->MainWidget());
	interactManager->ShowInteractList();
}

// Title bar.

void BasicMainWindow::OnSelectMode()
{
	QPointer<OutputSelectDialog> dialog = new OutputSelectDialog(this);
	// A change to or from RTC resets the video when the dialog closes.
	connect(dialog, &OutputSelectDialog::VideoResetNeeded, this,
		&BasicMainWindow::OnResizeVideo);
	// exec() returns when the dialog is closed, so the connection above has to be made before it.
	dialog->exec();
}

void BasicMainWindow::OnDeviceSettings()
{
	QPointer<DevicesSettingsDialog> dialog = new DevicesSettingsDialog(this, this);
	dialog->exec();
	delete dialog;
}

void BasicMainWindow::OnSystemSettings()
{
	// A new size or frame rate resets the canvas and fits the views to it, at once or
	// when the live is over.
	PendingVideoReset::SetResizer(this, [this] { OnResizeVideo(); });
	QPointer<BasicSystemSetting> dialog = new BasicSystemSetting(this);
	dialog->exec();
	// The resizer set above captures the window and not this dialog, so a reset put off until the
	// live ends can still run after the dialog is gone.
	delete dialog;
}

void BasicMainWindow::OnShareWatch()
{
	frame->ShowShareTip(this);
}

void BasicMainWindow::OnShowMaxRestore(bool maximized)
{
	if (maximized)
		showMaximized();
	else
		showNormal();
}

void BasicMainWindow::OnOpenHelper()
{
	const int liveScene = RoomClient::LiveScene();
	// The live scene picks the configuration key of the help page; a scene that is neither of the
	// two named here gets the assistant's.
	const char *key = liveScene == LiveSceneTopClass ? "ZovodaridudHelper"
			  : liveScene == LiveScenePpt	 ? "RudoreruzaHelper"
							 : "AssistantHelper";
	const char *url = config_get_string(App()->GetGlobalConfig(), "URL", key);
	// A missing or empty address opens nothing, without a message.
	if (url && *url)
		OpenOnDesktop(QUrl(QString::fromUtf8(url)), MainWidget());
}

void BasicMainWindow::OnAlwaysOnTop(bool)
{
	// The argument is ignored: the new state is the opposite of what the window has now. A window
	// on top is taken down whatever the button's checked state says.
	CloseChildDialogs();
	const bool onTop = !IsAlwaysOnTop(this);
	SetAlwaysOnTop(this, onTop);
	if (onTop)
		BasicTips::ShowDefaultTips(MainWidget(), QTStr("AlwaysOnTopTip"));
	// Qt hides a window whose flags are changed with setWindowFlags, so it is shown again here;
	// for a window still visible this changes nothing.
	show();
}
