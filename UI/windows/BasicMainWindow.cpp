#include "BasicMainWindow.h"
#include "BaicWindowCaptrue.h"
#include "BasicMsgBox.h"
#include "BasicPreview.h"
#include "BasicTips.h"
#include "ConnectModeDialog.h"
#include "DocManagerDialog.h"
#include "FileNoticeBox.h"
#include "ModeWindowParts.h"
#include "EngineEventObserve.h"
#include "EngineStart.h"
#include "MainWindowFrame.h"
#include "MainWindowMetaTypes.h"
#include "MainWindowReactions.h"
#include "OutputModeChoice.h"
#include "MediaManagerDialog.h"
#include "OBSApp.h"
#include "OutputSelectDialog.h"
#include "PreviewItemMenu.h"
#include "RoomClient.h"
#include "ScreenShareSwitch.h"
#include "MonitorLiveDialog.h"
#include "SourceControlWidget.h"
#include "SourceOperations.h"
#include "ThreadCalls.h"
#include "TitleBar.h"
#include "UsersTabWidget.h"
#include "WebInteractManager.h"
#include "WidgetHelpers.h"
#include "WindowHelper.h"
#include "WindowStandIn.h"

#include <QAction>
#include <QCloseEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QDialog>
#include <QGridLayout>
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

	RegisterMainWindowMetaTypes();
	setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks |
		       QMainWindow::AllowTabbedDocks);

	centralwidget = new QWidget(this);
	centralwidget->setObjectName("centralwidget");
	gridLayout = new QGridLayout(centralwidget);
	gridLayout->setSpacing(0);
	gridLayout->setContentsMargins(1, 1, 1, 1);

	// The parts, each hearing its own hub events in this order.
	frame = new MainWindowFrame(this, gridLayout);
	setCentralWidget(centralwidget);
	const QSize screen = frame->Place(this);
	screenWidth = screen.width();
	screenHeight = screen.height();
	reactions = new MainWindowReactions(this, frame->MainWidget());
	sources = new SourceOperations(this, frame->SourceControl(), this);
	screenShare = new ScreenShareSwitch(this);
	ConnectParts();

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
	delete screenShare;
}

void BasicMainWindow::ConnectParts()
{
	TitleBar *bar = frame->GetTitleBar();
	connect(bar, &TitleBar::SelectModeClicked, this, &BasicMainWindow::OnSelectMode);
	connect(bar, &TitleBar::DeviceSettingsClicked, this, &BasicMainWindow::OnDeviceSettings);
	connect(bar, &TitleBar::HelperClicked, this, &BasicMainWindow::OnOpenHelper);
	connect(bar, &TitleBar::SystemSettingsClicked, this, &BasicMainWindow::OnSystemSettings);
	connect(bar, &TitleBar::ShareWatchClicked, this, &BasicMainWindow::OnShareWatch);
	connect(bar, &TitleBar::AlwaysOnTopClicked, this, &BasicMainWindow::OnAlwaysOnTop);
	connect(bar, &TitleBar::MaximizeToggled, this, &BasicMainWindow::OnShowMaxRestore);

	connect(frame, &MainWindowFrame::InteractClicked, this,
		&BasicMainWindow::OnAddInteractClicked);
	connect(frame, &MainWindowFrame::AVConnectClicked, this,
		&BasicMainWindow::OnAddAVConnectClicked);
	connect(frame, &MainWindowFrame::CallClicked, this, &BasicMainWindow::OnAddCallClicked);
	OutputControlWidget *control = frame->OutputControl();
	control->SetHost(this);
	connect(control, &OutputControlWidget::HighResourceUsage, this,
		[this] { ShowToast("HighResourceUsage", TipWarning); });

	connect(reactions, &MainWindowReactions::CloseRequested, this, &QWidget::close);
	// The render thread reads the camera's mute from the renderer, never from the room.
	connect(reactions, &MainWindowReactions::LocalVideoMuted, this,
		[this](bool muted) { renderer.SetLocalVideoMuted(muted); });
	connect(sources, &SourceOperations::ToastWanted, this, &BasicMainWindow::ShowToast);
	// After the addition has reached the scene panel, as the cloud class expects it.
	connect(sources, &SourceOperations::CenterViewWanted, this,
		&BasicMainWindow::OnVideoToCenterView, Qt::QueuedConnection);
	connect(screenShare, &ScreenShareSwitch::Entered, this, [this] {
		hide();
		frame->FloatUsersTab();
		// What would open over the hidden window opens over the toolbar instead.
		WindowStandIn::Set(this, screenShare->Toolbar());
		screenShare->Dialog()->WatchLinks(frame->Links());
	});
}

void BasicMainWindow::SubscribeEvents()
{
	// The window's own events; its parts hear theirs.
	EngineEventObserve::SubscribeEvents(
	    this, {"OnOutputModeChanged", "OnAddSceneItem", "OnRemoveSceneItem"});
}

QStackedWidget *BasicMainWindow::MainWidget() const
{
	return frame->MainWidget();
}

SourceControlWidget *BasicMainWindow::SourceControl() const
{
	return frame->SourceControl();
}

UsersTabWidget *BasicMainWindow::UsersTab() const
{
	return frame->UsersTab();
}

TitleBar *BasicMainWindow::GetTitleBar() const
{
	return frame->GetTitleBar();
}

OutputControlWidget *BasicMainWindow::OutputControl() const
{
	return frame->OutputControl();
}

QWidget *BasicMainWindow::CenterPage() const
{
	return frame->CenterPage();
}

QVBoxLayout *BasicMainWindow::CenterLayout() const
{
	return frame->CenterLayout();
}

QVBoxLayout *BasicMainWindow::CenterInnerLayout() const
{
	return frame->CenterInnerLayout();
}

OBSScene BasicMainWindow::GetCurrentScene()
{
	return SourceControl()->GetCurrentScene();
}

OBSSource BasicMainWindow::GetCurrentSceneSource()
{
	return SourceControl()->GetCurrentSceneSource();
}

OBSSceneItem BasicMainWindow::GetSelectedSceneItem()
{
	return SourceControl()->GetSelectedSceneItem();
}

void BasicMainWindow::SortScenesByNames(obs_data_array_t *order)
{
	SourceControl()->SortScenesByNames(order);
}

bool BasicMainWindow::AcceptClose(QCloseEvent *event)
{
	if (IsClosing()) {
		event->accept();
		return false;
	}
	if (!ModeWindowParts::ConfirmCloseWhileLive(this)) {
		event->ignore();
		return false;
	}
	// Sharing ends as the host ends it: the share scene is not saved with the collection
	// and the RTC encoder gets its own values back.
	screenShare->CloseForShutdown();
	CloseChildDialogs();
	QMainWindow::closeEvent(event);
	return event->isAccepted();
}

QVBoxLayout *BasicMainWindow::RightLayout() const
{
	return frame->RightLayout();
}

ToolButton *BasicMainWindow::CallButton() const
{
	return frame->CallButton();
}

DocManagerDialog *BasicMainWindow::DocManager() const
{
	return docManagerDialog;
}

ToolButton *BasicMainWindow::AddModeButton(const char *name, const char *textKey,
					   const char *normalIcon, const char *hoverIcon)
{
	return frame->AddModeButton(name, textKey, normalIcon, hoverIcon);
}

void BasicMainWindow::ShowToast(const char *textKey, int level)
{
	BasicTips::ShowTips(MainWidget(), QTStr(textKey), level);
}

bool BasicMainWindow::CanStartLive()
{
	return true;
}

bool BasicMainWindow::CanStopLive()
{
	return ModeWindowParts::ConfirmEndLive(this);
}

OBSSceneItem BasicMainWindow::GetVisibleDocumentItem()
{
	return nullptr;
}

void BasicMainWindow::InitEngine()
{
	RoomClient *room = RoomClient::Instance();
	IEngineEventHandler *handler = EngineEventObserve::Instance();
	// The engine starts in the mode the host last chose in this channel.
	RestoreOutputModeChoice();
	const EngineInitParams params =
	    MakeEngineInitParams(RoomClient::LiveScene(), RoomClient::Login());
	if (!room || !handler || !LiveCoreEngine::GetEngine()->InitEngine(handler, params)) {
		BasicMsgBox::ShowInfo(nullptr, QTStr("InitEngineFailed"), QString());
		// Nothing starts; the window still shows, so the user can read its state and
		// close it, which ends the program.
		show();
		return;
	}
	engineStarted = true;
	room->InitRoom(SortScenesCallback, this);
	InitPreview();
	if (auto *maximize = GetTitleBar()->findChild<QPushButton *>("maximize"))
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
	SharedUserPtr local = RoomClient::LocalUser();
	renderer.SetLocalVideoMuted(local && local->IsVideoMute());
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
		OnResizePreview(cx, cy);
	// The engine has kept every item's place and size relative to the canvas.
	// The scene and its drawing hear that the canvas was reset.
	if (OBSSource scene = GetCurrentSceneSource()) {
		obs_mouse_event event = {};
		SendSceneMouseClick(scene, &event, SceneDrawCanvasReset, false, 0);
	}
}

void BasicMainWindow::ClearPreview()
{
	// The output control's clock asks the room client: it goes first.
	frame->DeleteOutputControl();
	reactions->StopTimers();
	screenShare->DeleteToolbar();
	// Closing while sharing: the floating users tab goes back into the window, so it goes
	// with it.
	frame->DockUsersTab(false);
	// The play-list is written as it goes.
	delete connectModeDialog;
	delete mediaManagerDialog;
	delete interactManager;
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

	// The last save: one that fails is told before the window goes, as the host's work
	// since the last save that worked is lost with the window (nothing saves while the
	// host reads it).
	const bool saved = closing || !engineStarted || SourceControl()->SaveProject(true);
	closing = true;
	if (!saved)
		FileNoticeBox::ShowWaitingNow();

	frame->ClearAudioControls();
	SourceControl()->ClearLists();
	hide();
	// The room client, the engine and the hub stay until the last window is gone; their
	// owner releases them (ProcessServices).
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
	const QPoint position = FloatingPagePosition(geometry(), MainWidget()->geometry(),
						     view->size(), GetTitleBar()->height());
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
