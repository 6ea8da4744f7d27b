#include "BasicMainWindow.h"
#include "BaicWindowCaptrue.h"
#include "BasicMsgBox.h"
#include "BasicTips.h"
#include "DocManagerDialog.h"
#include "EngineEventObserve.h"
#include "EngineStart.h"
#include "MainWindowFrame.h"
#include "MainWindowMetaTypes.h"
#include "MainWindowReactions.h"
#include "MediaManagerDialog.h"
#include "OBSApp.h"
#include "OutputSelectDialog.h"
#include "PreviewItemMenu.h"
#include "BasicPreview.h"
#include "RoomManager.h"
#include "ScreenShareSwitch.h"
#include "SourceControlWidget.h"
#include "SourceOperations.h"
#include "TitleBar.h"
#include "UsersTabWidget.h"
#include "WidgetHelpers.h"
#include "WindowHelper.h"

#include <QAction>
#include <QCursor>
#include <QDesktopServices>
#include <QGridLayout>
#include <QDialog>
#include <QPushButton>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include <enginekit/EngineSourceIds.h>
#include <enginekit/LiveCoreEngine.h>

#include <util/config-file.h>

#include "linux-sources/SceneDrawing.h"

#include <cstring>

namespace
{

const char *const subscribedEvents[] = {
    "OnRoomStart",           "OnRoomStop",           "OnOutputModeChanged",
    "OnLocalMuteVideo",      "OnLocalMuteAudio",     "OnRoomExit",
    "OnRtmpConnectStatus",   "OnRTCConnectStatus",   "OnOpenRoomConnect",
    "OnClientFailed",        "OnClientDisconnect",   "OnLocalConnectResponse",
    "OnLocalInviteRequest",  "OnLocalConnectFailed", "OnRemoteInviteAnswer",
    "OnConnectStatusChanged"};

// The engine hands the stored scene order to the window while the scenes load.
void SortScenesCallback(obs_data_array_t *order, void *window)
{
	static_cast<BasicMainWindow *>(window)->SortScenesByNames(order);
}

bool VideoBaseSize(uint32_t &cx, uint32_t &cy)
{
	obs_video_info ovi = {};
	if (!obs_get_video_info(&ovi))
		return false;
	cx = ovi.base_width;
	cy = ovi.base_height;
	return true;
}

} // namespace

BasicMainWindow::BasicMainWindow(QWidget *parent) : QMainWindow(parent)
{
	setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint |
		       Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
	setAttribute(Qt::WA_NativeWindow);
	setObjectName("mainWindow");
	videoStripHeight = 81;

	RegisterMainWindowMetaTypes();
	setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks |
		       QMainWindow::AllowTabbedDocks);

	centralwidget = new QWidget(this);
	centralwidget->setObjectName("centralwidget");
	gridLayout = new QGridLayout(centralwidget);
	gridLayout->setSpacing(0);
	gridLayout->setContentsMargins(1, 1, 1, 1);

	sources = new SourceOperations(this);
	reactions = std::make_unique<MainWindowReactions>(this);
	screenShare = std::make_unique<ScreenShareSwitch>(this);

	MainWindowFrame::Build(*this);
	setCentralWidget(centralwidget);
	MainWindowFrame::Place(*this);

	const QString title = QTStr("RevaVeruvoviz") + "(window" + "64" + ")" + "4.3.1";
	setWindowTitle(title);
	blog(LOG_INFO, "-------------%s--------------------", title.toUtf8().constData());

	windowHelper = new WindowHelper(this);
	windowHelper->ActivateOn(this);
	windowHelper->SetMovable(false);
	windowHelper->SetResizable(true);

	SubscribeEvents();
}

BasicMainWindow::~BasicMainWindow()
{
	// Calls still queued to the window go with it, and the handles they carry are given
	// back; running them here would reach the mode window's part, which is gone already.
	mediaPlaySignal.Disconnect();
	QCoreApplication::removePostedEvents(this);
	// A window that never closed still draws into its preview: the callback goes before the
	// renderer does.
	DetachDrawCallback();
	screenShare.reset();
}

void BasicMainWindow::SubscribeEvents()
{
	EngineEventObserve *hub = EngineEventObserve::Instance();
	for (const char *event : subscribedEvents)
		hub->Subscribe(event, this);
	hub->Subscribe("OnAddSceneItem", this);
	hub->Subscribe("OnRemoveSceneItem", this);
}

bool BasicMainWindow::CanStartLive()
{
	return true;
}

bool BasicMainWindow::CanStopLive()
{
	return true;
}

OBSSceneItem BasicMainWindow::GetVisibleDocumentItem()
{
	return nullptr;
}

void BasicMainWindow::InitEngine()
{
	RoomClient *room = RoomClient::Instance();
	const EngineInitParams params =
	    MakeEngineInitParams(room->GetLiveScene(), room->GetLoginData());
	IEngineEventHandler *handler = EngineEventObserve::Instance();
	if (!LiveCoreEngine::GetEngine()->InitEngine(handler, params)) {
		BasicMsgBox::ShowInfo(nullptr, QTStr("InitEngineFailed"), QString());
		// Nothing starts; the window still shows, so the user can read its state and
		// close it, which ends the program.
		show();
		return;
	}
	engineStarted = true;
	room->InitRoom(SortScenesCallback, this);
	InitPreview();
	if (auto *maximize = titleBar->findChild<QPushButton *>("maximize"))
		maximize->setChecked(true);
	if (!isVisible())
		show();
}

void BasicMainWindow::InitPreview()
{
	BasicPreview *preview = GetPreview();
	if (!preview)
		return;
	renderer.CreateBackdrop();
	connect(preview, &BasicPreview::DisplayResized, this, [this]() {
		uint32_t cx;
		uint32_t cy;
		if (VideoBaseSize(cx, cy))
			OnResizePreview(cx, cy);
	});
	connect(preview, &BasicPreview::DisplayCreated, this, [this]() {
		AttachDrawCallback();
		// libobs draws through a window of its own, made inside the preview's above the
		// placeholder shown before it: the placeholder's window goes back on top (on the
		// X server; for Qt it is on top already, so QWidget::raise would do nothing).
		QWidget *placeholder = GetPreview()->GetPlaceholder();
		if (QWindow *handle = placeholder ? placeholder->windowHandle() : nullptr)
			handle->raise();
		uint32_t cx;
		uint32_t cy;
		if (VideoBaseSize(cx, cy))
			OnResizePreview(cx, cy);
	});
	// A display that exists already (the preview was shown before) is hooked up at once.
	if (preview->GetDisplay())
		AttachDrawCallback();
	preview->setContextMenuPolicy(Qt::CustomContextMenu);
	connect(preview, &QWidget::customContextMenuRequested, this,
		&BasicMainWindow::ShowPreviewMenu);
}

void BasicMainWindow::AttachDrawCallback()
{
	BasicPreview *preview = GetPreview();
	if (obs_display_t *display = preview ? preview->GetDisplay() : nullptr) {
		// Once per display: a second hook-up of the same display would draw twice.
		obs_display_remove_draw_callback(display, DrawPreview, this);
		drawnPreview = preview;
		renderer.SetDisplayBackground(display, 0x000000);
		obs_display_add_draw_callback(display, DrawPreview, this);
	}
}

void BasicMainWindow::DetachDrawCallback()
{
	if (drawnPreview && drawnPreview->GetDisplay())
		obs_display_remove_draw_callback(drawnPreview->GetDisplay(), DrawPreview, this);
	// No frame draws with it from here on.
	drawnPreview = nullptr;
}

void BasicMainWindow::DrawPreview(void *data, uint32_t cx, uint32_t cy)
{
	auto *window = static_cast<BasicMainWindow *>(data);
	window->renderer.Draw(window->drawnPreview, cx, cy);
}

void BasicMainWindow::ShowPreviewMenu(const QPoint &)
{
	BasicPreview *preview = GetPreview();
	if (!preview || preview->IsEditingDisabled())
		return;
	OBSSceneItem item = GetSelectedSceneItem();
	if (!item || obs_sceneitem_locked(item))
		return;
	ExecPreviewItemMenu(this, item, QCursor::pos());
}

void BasicMainWindow::OnResizePreview(uint cx, uint cy)
{
	BasicPreview *preview = GetPreview();
	if (!preview)
		return;
	renderer.Resize(GetWidgetPixelSize(preview), cx, cy, PreviewRenderer::ZoomOf(*preview));
	// The preview maps its mouse to the canvas where this frame draws it.
	const CanvasPlacement placement = renderer.Placement();
	preview->SetCanvasGeometry(placement.offsetX, placement.offsetY, placement.scale);
}

void BasicMainWindow::OnResizeVideo()
{
	if (LiveCoreEngine::GetEngine()->ResetVideo() != 0)
		return;
	uint32_t cx;
	uint32_t cy;
	if (VideoBaseSize(cx, cy))
		QMetaObject::invokeMethod(this, "OnResizePreview", Qt::AutoConnection,
					  Q_ARG(uint, cx), Q_ARG(uint, cy));
	const int liveScene = RoomClient::Instance()->GetLiveScene();
	if ((liveScene == LiveSceneTopClass || liveScene == LiveScenePpt) && sourceControl)
		sourceControl->FitAllItemsToScreen();
	// The scene and its drawing hear that the canvas was reset.
	if (OBSSource scene = GetCurrentSceneSource()) {
		obs_mouse_event event = {};
		SendSceneMouseClick(scene, &event, SceneDrawCanvasReset, false, 0);
	}
}

void BasicMainWindow::ClearPreview()
{
	reactions->StopTimers();
	screenShare->DeleteToolbar();
	// The output control, the stage-connection and interaction dialogs go here too once
	// they are part of the window. The play-list is written as it goes.
	delete mediaManagerDialog;
	delete docManagerDialog;
	mediaPlaySignal.Disconnect();
	watchedMedia = nullptr;
	CloseChildDialogs();

	if (BasicPreview *preview = GetPreview()) {
		preview->DestroyFloatWidgets();
		DetachDrawCallback();
		delete preview;
	}
	renderer.DestroyBackdrop();

	if (!closing && engineStarted && sourceControl)
		sourceControl->SaveProject();
	closing = true;

	RemoveLayoutWidgets(volumeLayout);
	if (sourceControl)
		sourceControl->ClearLists();
	hide();

	RoomManager::DestroyInstance();
	EngineEventObserve::Release();
}

void BasicMainWindow::CloseChildDialogs()
{
	// A hidden dialog has closed already: closing it again would run its close handling
	// a second time.
	for (QDialog *dialog : findChildren<QDialog *>())
		if (dialog->isVisible())
			dialog->close();
}

void BasicMainWindow::LayoutWebView(QWidget *view)
{
	if (!view)
		return;
	if (isMinimized() || !isVisible()) {
		view->show();
		return;
	}
	const QPoint position = FloatingPagePosition(geometry(), mainWidget->geometry(),
						     view->size(), titleBar->height());
	view->show();
	view->move(position);
}

void BasicMainWindow::resizeEvent(QResizeEvent *event)
{
	QWidget::resizeEvent(event);
}

void BasicMainWindow::showEvent(QShowEvent *event)
{
	setAttribute(Qt::WA_Mapped);
	QMainWindow::showEvent(event);
}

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
	return sourceControl ? sourceControl->FindSceneItemByName(name.toUtf8().constData())
			     : nullptr;
}

void BasicMainWindow::OnAddMonitorCapture()
{
	auto *action = qobject_cast<QAction *>(sender());
	const QString id = action ? action->data().toString() : QString();
	if (id == EngineSourceIds::MonitorCapture)
		sources->AddMonitorCapture();
	else if (id == EngineSourceIds::WindowCapture)
		ExecWindowCapturePicker();
}

void BasicMainWindow::ExecWindowCapturePicker()
{
	// Its OK reaches OnAddWindowCaptrue, queued.
	QPointer<BaicWindowCaptrue> picker = new BaicWindowCaptrue(this);
	picker->exec();
	delete picker;
}

void BasicMainWindow::OnAddWindowCaptrue(QString windowName, QString windowId)
{
	sources->AddWindowCapture(windowName, windowId);
}

void BasicMainWindow::OnOpenMediaManager()
{
	if (!mediaManagerDialog) {
		const LoginData &login = RoomClient::Instance()->GetLoginData();
		mediaManagerDialog = new MediaManagerDialog(this, login.account);
	}
	// A media item loaded with the scenes plays before any was added here.
	if (sourceControl)
		WatchMediaPlay(sourceControl->FindSceneItemByKind(EngineSourceIds::Media, false));
	mediaManagerDialog->LoadSceneMedia();
	mediaManagerDialog->exec();
}

void BasicMainWindow::OnMediaPlayStatus(bool playing)
{
	if (mediaManagerDialog)
		mediaManagerDialog->SetPlayingStatus(playing);
}

bool BasicMainWindow::IsMediaItem(obs_sceneitem_t *item)
{
	obs_source_t *source = item ? obs_sceneitem_get_source(item) : nullptr;
	return source && std::strcmp(obs_source_get_id(source), EngineSourceIds::Media) == 0;
}

void BasicMainWindow::OnAddSceneItem(OBSSceneItem item)
{
	if (IsMediaItem(item))
		WatchMediaPlay(item);
}

void BasicMainWindow::OnRemoveSceneItem(OBSSceneItem item)
{
	if (IsMediaItem(item) &&
	    obs_weak_source_references_source(watchedMedia, obs_sceneitem_get_source(item))) {
		mediaPlaySignal.Disconnect();
		watchedMedia = nullptr;
	}
}

void BasicMainWindow::WatchMediaPlay(obs_sceneitem_t *item)
{
	obs_source_t *source = item ? obs_sceneitem_get_source(item) : nullptr;
	if (!source || obs_weak_source_references_source(watchedMedia, source))
		return;
	mediaPlaySignal.Disconnect();
	mediaPlaySignal.Connect(obs_source_get_signal_handler(source), "play_changed",
				MediaPlayChanged, this);
	watchedMedia = OBSGetWeakRef(source);
}

void BasicMainWindow::MediaPlayChanged(void *data, calldata_t *params)
{
	QMetaObject::invokeMethod(static_cast<BasicMainWindow *>(data), "OnMediaPlayStatus",
				  Qt::AutoConnection, Q_ARG(bool, calldata_bool(params, "status")));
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
	return preview && preview->IsInteractive();
}

void BasicMainWindow::SetPreviewInteractive(bool interactive)
{
	if (BasicPreview *preview = GetPreview())
		preview->SetInteractive(interactive);
}

int BasicMainWindow::GetMediaPlayMode()
{
	return mediaManagerDialog ? mediaManagerDialog->GetPlayMode() : 0;
}

void BasicMainWindow::SetMediaPlayMode(int mode)
{
	if (mediaManagerDialog)
		mediaManagerDialog->SetPlayMode(mode);
}

void BasicMainWindow::PlayNextMedia()
{
	if (mediaManagerDialog)
		mediaManagerDialog->PlayNext();
}

void BasicMainWindow::OnSaveProject()
{
	// After a failed start the engine holds no scenes: saving would empty the stored ones.
	if (!closing && engineStarted && sourceControl)
		sourceControl->SaveProject();
}

// Screen sharing.

bool BasicMainWindow::IsSharingScreen() const
{
	return screenShare->IsSharing();
}

void BasicMainWindow::SwitchMonitorLive()
{
	screenShare->Enter();
}

void BasicMainWindow::SetCurrentScene()
{
	screenShare->Leave();
}

void BasicMainWindow::OnToggleUserTab()
{
	screenShare->ToggleUsersTab();
}

// The room and the engine.

void BasicMainWindow::MuteLocalVideo(bool mute)
{
	reactions->MuteLocalVideo(mute);
}

void BasicMainWindow::UpdateUserControls(int mode)
{
	reactions->UpdateUserControls(mode);
}

void BasicMainWindow::OnRoomStart(bool, qlonglong startTime)
{
	reactions->OnRoomStart(startTime);
}

void BasicMainWindow::OnRoomStop(int code)
{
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
	reactions->OnOpenRoomConnect(open);
}

void BasicMainWindow::OnClientFailed(QString)
{
	reactions->ShowTrouble("SocketConnectFaild");
}

void BasicMainWindow::OnClientDisconnect(QString)
{
	reactions->ShowTrouble("SocketReconnecting");
}

void BasicMainWindow::OnAddCallClicked()
{
	reactions->OnAddCallClicked();
}

void BasicMainWindow::OnLocalConnectResponse() {}

void BasicMainWindow::OnLocalInviteRequest()
{
	reactions->OnLocalInviteRequest();
}

void BasicMainWindow::OnLocalConnectFailed()
{
	BasicTips::ShowDefaultTips(mainWidget, QTStr("Basic.MsgBox.CallTimeout"));
}

void BasicMainWindow::OnRemoteInviteAnswer(SharedUserPtr user, bool accept)
{
	reactions->OnRemoteInviteAnswer(user, accept);
}

void BasicMainWindow::OnConnectStatusChanged(SharedUserPtr user, int)
{
	reactions->OnConnectStatusChanged(user);
}

void BasicMainWindow::OnAddAVConnectClicked()
{
	// While live, the stage-connection dialog opens here once it exists.
	if (!LiveCoreEngine::GetEngine()->IsActive())
		BasicTips::ShowDefaultTips(mainWidget, QTStr("StreamFirst"));
}

void BasicMainWindow::OnAddInteractClicked()
{
	// The interaction modules' list opens here once it exists.
}

// Title bar.

void BasicMainWindow::OnSelectMode()
{
	QPointer<OutputSelectDialog> dialog = new OutputSelectDialog(this);
	dialog->exec();
}

void BasicMainWindow::OnDeviceSettings()
{
	// The device settings dialog runs here once it exists.
}

void BasicMainWindow::OnSystemSettings()
{
	// The system settings dialog runs here once it exists.
}

void BasicMainWindow::OnShareWatch()
{
	// Shows the share tip under the share button once the share tip exists.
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
	const int liveScene = RoomClient::Instance()->GetLiveScene();
	const char *key = liveScene == LiveSceneTopClass ? "ZovodaridudHelper"
			  : liveScene == LiveScenePpt    ? "RudoreruzaHelper"
							 : "AssistantHelper";
	const char *url = config_get_string(App()->GetGlobalConfig(), "URL", key);
	if (url && *url)
		QDesktopServices::openUrl(QUrl(QString::fromUtf8(url)));
}

void BasicMainWindow::OnAlwaysOnTop(bool)
{
	CloseChildDialogs();
	const bool onTop = !IsAlwaysOnTop(this);
	SetAlwaysOnTop(this, onTop);
	if (onTop)
		BasicTips::ShowDefaultTips(mainWidget, QTStr("AlwaysOnTopTip"));
	show();
}
