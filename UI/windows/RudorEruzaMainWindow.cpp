/*
 * Builds the classroom window and decides which of two places, the centre or the side panel, holds
 * the video preview and which the document view. videoHostLayout records where the video is, and
 * the sizing, button and room messages follow from it. A change of arrangement goes through
 * MoveCentre or OnAdjustVideoView, and both end in OnVideoViewChange, which sets sizes and the
 * floating button. InitWindow must run before the other handlers, since several use its widgets
 * without a null test. Access levels from the room arrive on their own path and drive the tool
 * buttons and toasts.
 */
#include "RudorEruzaMainWindow.h"
#include "BasicMsgBox.h"
#include "BasicTips.h"
#include "DocManagerDialog.h"
#include "DocumentViewWidget.h"
#include "EngineEventObserve.h"
#include "FViewContainWidget.h"
#include "FullScreenWidget.h"
#include "HViewContainWidget.h"
#include "ModeWindowParts.h"
#include "OBSApp.h"
#include "ProfileServices.h"
#include "RoomClient.h"
#include "SourceControlWidget.h"
#include "StageWidgetItem.h"
#include "ToolButton.h"
#include "UsersTabWidget.h"
#include "WidgetHelpers.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <enginekit/EngineSourceIds.h>
#include <enginekit/LiveCoreEngine.h>
#include <enginekit/LiveEngineUser.h>

#include <util/config-file.h>
#include <util/platform.h>

namespace
{

constexpr int kMasterAccess = 3;
constexpr int kDrawAccess = 1;
constexpr int kSideWidth = 298;
constexpr int kSideHeight = 168;

// Gives null for a missing or empty layout, and also when the first item is a spacer or a nested
// layout, so callers test the result before resizing it.
QWidget *FirstWidget(QLayout *layout)
{
	QLayoutItem *item = layout && layout->count() ? layout->itemAt(0) : nullptr;
	return item ? item->widget() : nullptr;
}

int LocalUserRole()
{
	SharedUserPtr user = RoomClient::LocalUser();
	return user ? user->GetUserRole() : 0;
}

// False when the room does not carry the message (no presenter rights).
bool SendCentreStatus(int status)
{
	// A missing room client counts as not sent, so callers have a single result to check.
	RoomClient *room = RoomClient::Instance();
	return room && room->SendVideoPptPosition(status);
}

} // namespace

RudorEruzaMainWindow::RudorEruzaMainWindow(QWidget *parent) : BasicMainWindow(parent) {}

RudorEruzaMainWindow::~RudorEruzaMainWindow() = default;

Qt::WindowFlags RudorEruzaMainWindow::FloatingButtonFlags()
{
	// A tool tip's window type with a cover window's bit set is a type X11 does not know,
	// and the window manager would not show it: a frameless tool window floats the same
	// way over the window and takes no focus.
	return Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus;
}

// The order matters: the buttons exist before OnAdjustVideoView, which can reach the floating one,
// and InitEngine comes after the preview and both layouts are in place. The room's events are
// subscribed last, so their handlers find the widgets they use.
void RudorEruzaMainWindow::InitWindow()
{
	BuildToolButtons();

	documentView = new DocumentViewWidget(this);
	documentView->setObjectName("documentView");
	documentView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
	CenterInnerLayout()->addWidget(documentView);
	// Queued, so the switch and full screen run from the event loop after the document view has
	// finished emitting; both rearrange the layouts that hold it.
	connect(documentView, &DocumentViewWidget::SwitchViewWanted, this,
		&RudorEruzaMainWindow::OnSwitchCenterView, Qt::QueuedConnection);
	connect(documentView, &DocumentViewWidget::FullScreenWanted, this,
		&RudorEruzaMainWindow::OnFullScreen, Qt::QueuedConnection);

	preview = new BasicPreview(RoomClient::LocalUser(), this);
	preview->setObjectName("preview");
	preview->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
	preview->setFixedSize(kSideWidth, kSideHeight);

	sideViewLayout = new QVBoxLayout();
	sideViewLayout->setContentsMargins(0, 0, 0, 0);
	sideViewLayout->setSpacing(0);
	RightLayout()->insertLayout(0, sideViewLayout);
	// The video starts at the side, so IsVideoInCentre is false until a switch or the grid moves
	// it. The tiles are built around this layout, so it is set before OnAdjustVideoView.
	videoHostLayout = sideViewLayout;

	preview->SetFixedView(true);
	UsersTab()->SetTabVisible(UsersTabWidget::SourcesTab, false);
	OnAdjustVideoView(0);
	InitEngine();
	UpdateOrientationWidgets();
	if (IsEngineStarted()) {
		AddCameraSources();
		SourceControl()->RemoveExtraScenes();
		config_set_bool(LiveCoreEngine::GetEngine()->Config(), "BasicWindow",
				"RecordWhenStreaming", false);
	}
	preview->CreateFloatWidgets();
	EngineEventObserve::SubscribeEvents(
	    this, {"OnLocalMasterAccess", "OnLocalDrawAccess", "OnRoomCenterView"});
}

void RudorEruzaMainWindow::BuildToolButtons()
{
	struct ButtonEntry {
		ToolButton **button;
		const char *name;
		const char *textKey;
		const char *normalIcon;
		const char *hoverIcon;
		const char *disabledIcon;
		void (RudorEruzaMainWindow::*clicked)();
	};
	// Each row ties a member pointer to the button's name, text key, icons and handler. A further
	// button needs a row here, and an entry in SetToolButtonsEnabled if the access level is to
	// govern it.
	const ButtonEntry entries[] = {
	    {&documentButton, "addDocument", "Document",
	     ":res/images/source/icon_document_normal.svg",
	     ":res/images/source/icon_document_active.svg",
	     ":res/images/source/icon_document_disable.svg",
	     &RudorEruzaMainWindow::OnAddDocumentClicked},
	    {&monitorButton, "addMonitor", "Monitor", ":res/images/source/icon_screen_normal.svg",
	     ":res/images/source/icon_screen_active.svg", ":res/images/source/icon_screen_disable.svg",
	     &RudorEruzaMainWindow::OnCreateMonitorLive},
	    {&mediaButton, "addMedia", "Media", ":res/images/source/icon_media_normal.svg",
	     ":res/images/source/icon_media_active.svg", ":res/images/source/icon_media_disable.svg",
	     &RudorEruzaMainWindow::OnAddMediaClicked},
	};
	auto *group = new QButtonGroup(this);
	for (const ButtonEntry &entry : entries) {
		ToolButton *button =
		    AddModeButton(entry.name, entry.textKey, entry.normalIcon, entry.hoverIcon);
		button->SetDisabledIcon(entry.disabledIcon);
		group->addButton(button);
		connect(button, &QToolButton::clicked, this, entry.clicked);
		*entry.button = button;
	}

	switchCenterButton = new QPushButton(this);
	switchCenterButton->setObjectName("switchCenterBtn");
	switchCenterButton->setFixedSize(36, 36);
	// These flags turn the child button into a window of its own: it is placed in screen
	// coordinates and does not move with the main window.
	switchCenterButton->setWindowFlags(FloatingButtonFlags());
	switchCenterButton->setAttribute(Qt::WA_TranslucentBackground);
	switchCenterButton->setAttribute(Qt::WA_NoSystemBackground);
	switchCenterButton->setAttribute(Qt::WA_ShowWithoutActivating);
	switchCenterButton->setFocusPolicy(Qt::NoFocus);
	switchCenterButton->setCursor(Qt::PointingHandCursor);
	switchCenterButton->setToolTip(QTStr("SwitchView"));
	switchCenterButton->hide();
	connect(switchCenterButton, &QPushButton::clicked, this,
		&RudorEruzaMainWindow::OnSwitchCenterView, Qt::QueuedConnection);
	// The window filters its own events, so that eventFilter can keep the floating button in step
	// with its moves, resizes, shows and hides.
	installEventFilter(this);
}

void RudorEruzaMainWindow::AddCameraSources()
{
	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
	OBSScene scene = GetCurrentScene();
	// The default picture and camera are added only when there is no source at all, so an existing
	// set of sources is left as it is.
	if (scene && SourceControl()->SourceCount() < 1) {
		OBSDataAutoRelease background = obs_data_create();
		const QString file =
		    QString("%1/default_background.jpg").arg(QCoreApplication::applicationDirPath());
		obs_data_set_string(background, "file", file.toUtf8().constData());
		OBSSourceAutoRelease image = engine->AddSource(scene, EngineSourceIds::Image,
							       "camera_image", background, true);
		// The clock counts nanoseconds; dividing by 1000000 logs milliseconds, so 250000000 ns
		// appears as 250.
		const uint64_t start = os_gettime_ns();
		OBSSourceAutoRelease camera = engine->AddSource(scene, EngineSourceIds::Camera,
								"camera_device", nullptr, true);
		if (camera)
			engine->InitCameraDevices(camera);
		blog(LOG_INFO, "[source]:init camera devices success-%lld",
		     (long long)((os_gettime_ns() - start) / 1000000));
	}
	if (SourceControl()->FindSceneItemByName("camera_device") &&
	    !engine->IsExistDevices(EngineSourceIds::Camera, "video_device_id")) {
		// Only answer 1 opens the device settings, and it is queued, so that they start from the
		// event loop and not in the middle of building the window.
		if (BasicMsgBox::ShowConfirm(this, QTStr("DetectDevices"), QTStr("OK"),
					     QTStr("Cancel")) == 1)
			QMetaObject::invokeMethod(this, &BasicMainWindow::OnDeviceSettings,
						  Qt::QueuedConnection);
	}
}

void RudorEruzaMainWindow::UpdateOrientationWidgets()
{
	// The button may not be built yet when this is called; InitWindow calls it again once it is.
	if (monitorButton)
		monitorButton->setVisible(!IsPortraitOrientation());
}

// Going live takes both the master role and a document page on show; without a document view the
// answer is no.
bool RudorEruzaMainWindow::CanStartLive()
{
	return LocalUserRole() == RoleMaster && documentView && documentView->IsWebPageShown();
}

bool RudorEruzaMainWindow::CanStopLive()
{
	// Only the teacher ends the cloud class's live; it is asked as in every window.
	return LocalUserRole() == RoleMaster && BasicMainWindow::CanStopLive();
}

bool RudorEruzaMainWindow::IsVideoInCentre() const
{
	return videoHostLayout == CenterInnerLayout();
}

void RudorEruzaMainWindow::SetToolButtonsEnabled(bool enabled)
{
	for (ToolButton *button : {documentButton, mediaButton, monitorButton})
		button->setEnabled(enabled);
}

void RudorEruzaMainWindow::ShowDocumentControls(bool show)
{
	if (documentView)
		documentView->OnShowControl(show);
}

void RudorEruzaMainWindow::OnOutputModeChanged(int mode)
{
	RoomClient *room = RoomClient::Instance();
	CallButton()->setVisible(room && room->IsManualMicTeacher() && mode == OutputModeRTC);
	// In RTC mode the level is the local user's, or 0 without a user; other modes get full access.
	// A level of 1 therefore disables the three tool buttons, while 3 enables them.
	if (mode == OutputModeRTC) {
		SharedUserPtr user = RoomClient::LocalUser();
		accessLevel = user ? user->UserAccessLevel() : 0;
	} else {
		accessLevel = kMasterAccess;
	}
	SetToolButtonsEnabled(accessLevel == kMasterAccess);
	documentView->OnLocalMasterAccess(accessLevel);
	UpdateUserControls(mode);
}

void RudorEruzaMainWindow::OnLocalMasterAccess(int level)
{
	// The buttons follow the message even while the window is hidden. The toast needs a visible
	// window and a level that differs from the stored one, so a repeated message stays quiet.
	SetToolButtonsEnabled(level == kMasterAccess);
	if (isVisible() && level != accessLevel) {
		accessLevel = level;
		BasicTips::ShowDefaultTips(MainWidget(), QTStr(level == kMasterAccess
								   ? "HasMasterAccess"
								   : "DelMasterAccess"));
	}
	DocManagerDialog *manager = DocManager();
	if (manager && manager->isVisible() && level != kMasterAccess)
		manager->close();
}

void RudorEruzaMainWindow::OnLocalDrawAccess(int level)
{
	// accessLevel is shared with the master access messages, so a level already recorded by either
	// handler brings no second toast.
	if (!isVisible() || level == accessLevel)
		return;
	accessLevel = level;
	BasicTips::ShowDefaultTips(MainWidget(),
				   QTStr(level == kDrawAccess ? "HasDrawAccess" : "DelDrawAcess"));
}

// Both callers check viewContainer first, as it is used here without a test. videoHostLayout
// changes before the rest because SwapMainView receives the video's new place from it and the
// button's visibility depends on it. The room is not told here; that is left to the caller.
void RudorEruzaMainWindow::MoveCentre(bool videoInCentre)
{
	videoHostLayout = videoInCentre ? static_cast<QBoxLayout *>(CenterInnerLayout())
					: static_cast<QBoxLayout *>(sideViewLayout);
	ShowDocumentControls(!videoInCentre);
	StageViews();
	viewContainer->SwapMainView(videoHostLayout);
	OnVideoViewChange();
}

// Climbs from the side panel's parent to the first widget that also contains the centre page,
// which is the nearest common ancestor above the panel. Null when the layout has no parent widget
// or no ancestor holds the page.
QWidget *RudorEruzaMainWindow::ViewStage() const
{
	QWidget *side = RightLayout()->parentWidget();
	for (QWidget *stage = side ? side->parentWidget() : nullptr; stage;
	     stage = stage->parentWidget())
		if (stage->isAncestorOf(CenterPage()))
			return stage;
	return nullptr;
}

// This can run again after each rearrangement: Qt does not stack a filter that is installed twice
// on the same object, so one move of a panel still reaches eventFilter once.
void RudorEruzaMainWindow::StageViews()
{
	QWidget *stage = ViewStage();
	StageWidgetItem::Stage(CenterInnerLayout(), stage);
	StageWidgetItem::Stage(sideViewLayout, stage);
	// The slots' panels move without their layouts running when the window's width
	// changes; the staged views follow them.
	for (QWidget *panel : {static_cast<QWidget *>(MainWidget()), RightLayout()->parentWidget()})
		if (panel)
			panel->installEventFilter(this);
}

void RudorEruzaMainWindow::OnSwitchCenterView()
{
	if (!viewContainer)
		return;
	// The grid needs the video in the centre, so the switch is refused before anything is sent to
	// the room.
	if (viewContainer->GetKind() == ViewContainWidget::Grid) {
		TellSwitchRefused("SwitchViewInGrid");
		return;
	}
	// With the video at the side toVideo is true and status 1 goes out; with the video in the
	// centre it is status 0. The local swap follows whether or not the message was sent.
	const bool toVideo = !IsVideoInCentre();
	const bool shared = SendCentreStatus(toVideo ? 1 : 0);
	MoveCentre(toVideo);
	// The host's screen follows; the class keeps the presenter's view.
	if (!shared)
		TellSwitchRefused("SwitchViewNotShared");
}

void RudorEruzaMainWindow::TellSwitchRefused(const char *textKey)
{
	blog(LOG_INFO, "[window]:centre view switch: %s", textKey);
	if (isVisible())
		BasicTips::ShowDefaultTips(MainWidget(), QTStr(textKey));
}

// Applies the room's choice without sending a status back, so a message received here does not
// start another one. In the grid a request for the document (0) is refused with a toast, and one
// for the video (1) is already met.
void RudorEruzaMainWindow::OnRoomCenterView(int status)
{
	if (status != 0 && status != 1) {
		blog(LOG_WARNING, "[window]:the room asked for centre view %d, which is none", status);
		return;
	}
	// Without tiles there is nothing to swap; the grid keeps the video in the centre.
	if (!viewContainer)
		return;
	const bool toVideo = status == 1;
	if (viewContainer->GetKind() == ViewContainWidget::Grid) {
		if (!toVideo)
			TellSwitchRefused("SwitchViewInGrid");
		return;
	}
	// A repeated message for the present arrangement ends here, since MoveCentre would swap the
	// views again.
	if (toVideo == IsVideoInCentre())
		return;
	MoveCentre(toVideo);
}

void RudorEruzaMainWindow::OnVideoToCenterView()
{
	// OnSwitchCenterView toggles, so without this test a video already in the centre would be sent
	// back to the side.
	if (videoHostLayout == sideViewLayout)
		OnSwitchCenterView();
}

void RudorEruzaMainWindow::OnSceneIsEmpty(bool) {}

void RudorEruzaMainWindow::OnAddSceneItem(OBSSceneItem item)
{
	BasicMainWindow::OnAddSceneItem(item);
	if (preview && IsMediaItem(item))
		preview->ShowMediaPlayer(item);
}

void RudorEruzaMainWindow::OnRemoveSceneItem(OBSSceneItem item)
{
	BasicMainWindow::OnRemoveSceneItem(item);
	if (preview && IsMediaItem(item))
		preview->HideMediaPlayer(item);
}

void RudorEruzaMainWindow::OnSelectSceneItem(OBSSceneItem item, bool select)
{
	if (select)
		SourceControl()->ShowSceneItem(item);
}

// Replaces the tile container with one for the given mode. The old one leaves the layout first,
// and the mode is kept so that full screen and screen sharing can rebuild the same tiles
// afterwards. A mode that is neither strip nor grid builds no container and only refreshes the
// sizes.
void RudorEruzaMainWindow::OnAdjustVideoView(int mode)
{
	if (viewContainer)
		DetachLayoutWidgets(CenterLayout(), viewContainer);
	videoLayoutMode = mode;
	if (mode == ViewContainWidget::HorizontalStrip) {
		viewContainer = new HViewContainWidget(videoHostLayout, preview, this);
	} else if (mode == ViewContainWidget::Grid) {
		if (videoHostLayout == sideViewLayout) {
			// The grid has the video in the centre: the document goes to the side.
			ClearLayoutWidgets(sideViewLayout);
			// The document view must still be in the centre here, because replaceWidget puts the
			// preview into its position; only then does it go to the side. videoHostLayout changes
			// before the grid is built on it.
			CenterInnerLayout()->replaceWidget(documentView, preview,
							   Qt::FindChildrenRecursively);
			sideViewLayout->addWidget(documentView);
			videoHostLayout = CenterInnerLayout();
			ShowDocumentControls(false);
		}
		viewContainer = new FViewContainWidget(videoHostLayout, preview, this);
	} else {
		OnVideoViewChange();
		return;
	}
	CenterLayout()->insertWidget(0, viewContainer);
	StageViews();
	OnVideoViewChange();
}

// Brings sizes and the floating button into line with the current arrangement. It runs after each
// swap or rebuild and on each resize of the window, so it sets every value anew and does not rely
// on earlier ones.
void RudorEruzaMainWindow::OnVideoViewChange()
{
	if (!viewContainer)
		return;
	QWidget *side = FirstWidget(sideViewLayout);
	if (viewContainer->GetKind() == ViewContainWidget::Grid) {
		if (side)
			side->setFixedSize(kSideWidth, kSideHeight);
		CenterLayout()->setStretchFactor(viewContainer, 1);
		switchCenterButton->hide();
		return;
	}
	if (viewContainer->GetKind() != ViewContainWidget::HorizontalStrip)
		return;
	// One view needs no strip: a count of 1 gives height 0 and a hidden container, a count of 2
	// gives videoStripHeight.
	const int strip = viewContainer->GetViewCount() > 1 ? videoStripHeight : 0;
	viewContainer->setFixedHeight(strip);
	viewContainer->setVisible(strip > 0);
	// The centre's widget takes the rest of the page through the layout; only the video
	// has a fixed size of its own, which it gives up there.
	if (QWidget *centre = FirstWidget(CenterInnerLayout())) {
		centre->setMinimumSize(0, 0);
		centre->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
		centre->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
		if (StageWidgetItem *item = StageWidgetItem::FirstStaged(CenterInnerLayout()))
			item->SetFixedSize(QSize());
	}
	if (side) {
		side->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
		// A staged view gets its slot's size from the layout, in the same change of
		// geometry that places it: a limit of its own would resize it at once.
		if (StageWidgetItem *item = StageWidgetItem::FirstStaged(sideViewLayout)) {
			item->SetFixedSize(QSize(kSideWidth, kSideHeight));
			side->setMinimumSize(0, 0);
			side->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
			// Drops the layout's cached sizes, so that the item's new fixed size is used at the
			// next layout pass.
			sideViewLayout->invalidate();
		} else {
			side->setFixedSize(kSideWidth, kSideHeight);
		}
	}
	UpdateSwitchButton();
}

void RudorEruzaMainWindow::UpdateSwitchButton()
{
	if (!IsVideoInCentre()) {
		switchCenterButton->hide();
		return;
	}
	// While the window is hidden the button stays down; the Show event in eventFilter brings it up
	// later.
	if (!isVisible() || isMinimized())
		return;
	PlaceSwitchButton();
	switchCenterButton->show();
}

void RudorEruzaMainWindow::PlaceSwitchButton()
{
	// The button sits 8 pixels from the page's right edge and 80 above its bottom: on an 800 x 600
	// page the 36 x 36 button starts at (756, 484), which is then mapped to the screen.
	const QSize page = CenterPage()->size();
	const QPoint corner(page.width() - 8 - switchCenterButton->width(),
			    page.height() - 80 - switchCenterButton->height());
	// Each move of a top-level window asks the X server for its frame first.
	const QPoint place = CenterPage()->mapToGlobal(corner);
	if (switchCenterButton->pos() != place)
		switchCenterButton->move(place);
}

void RudorEruzaMainWindow::OnFullScreen()
{
	if (viewContainer)
		DetachLayoutWidgets(CenterLayout(), viewContainer);
	// Hiding the window also takes the floating button down, through the Hide event in
	// eventFilter.
	hide();
	// The document is in whichever layout does not host the video, so each view is handed over
	// together with its own layout.
	QBoxLayout *classViewLayout = videoHostLayout == sideViewLayout
					  ? static_cast<QBoxLayout *>(CenterInnerLayout())
					  : static_cast<QBoxLayout *>(sideViewLayout);
	QPointer<FullScreenWidget> full =
	    new FullScreenWidget(classViewLayout, documentView, videoHostLayout, preview);
	// exec blocks until full screen ends. The QPointer turns null if the dialog is destroyed
	// meanwhile, and deleting null does nothing.
	full->exec();
	delete full;
	// The borrowed views are back in their layouts; the window rebuilds its tiles.
	show();
	OnAdjustVideoView(videoLayoutMode);
}

void RudorEruzaMainWindow::OnCreateMonitorLive()
{
	if (viewContainer)
		DetachLayoutWidgets(CenterLayout(), viewContainer);
	SwitchMonitorLive();
	if (RoomClient::LiveScene() == LiveScenePpt)
		SendCentreStatus(1);
}

void RudorEruzaMainWindow::OnCloseMonitorLive()
{
	SetCurrentScene();
	// The tiles were detached when sharing began and are rebuilt from the stored mode. This comes
	// before the status is sent, because building the grid can move the video to the centre and so
	// change what is reported.
	OnAdjustVideoView(videoLayoutMode);
	// The class goes back to what the host's window shows.
	if (RoomClient::LiveScene() == LiveScenePpt)
		SendCentreStatus(IsVideoInCentre() ? 1 : 0);
}

void RudorEruzaMainWindow::OnAddDocumentClicked()
{
	OpenDocManager();
}

void RudorEruzaMainWindow::OnAddMediaClicked()
{
	OnOpenMediaManager();
}

// Watches events without consuming them: false is returned on each path, so normal handling goes
// on.
bool RudorEruzaMainWindow::eventFilter(QObject *watched, QEvent *event)
{
	// Other watched objects are the panels from StageViews; when one moves, the staged views are
	// placed again.
	if (watched != this) {
		if (event->type() == QEvent::Move) {
			StageWidgetItem::ReplaceFirst(CenterInnerLayout());
			StageWidgetItem::ReplaceFirst(sideViewLayout);
		}
		return false;
	}
	switch (event->type()) {
	case QEvent::Move:
		PlaceSwitchButton();
		break;
	case QEvent::Resize:
		// A resize moves the corner the button hangs on as well as the views' space, and this call
		// refreshes both.
		OnVideoViewChange();
		break;
	case QEvent::Show:
		if (IsVideoInCentre() && !isMinimized()) {
			PlaceSwitchButton();
			switchCenterButton->show();
		}
		break;
	case QEvent::Hide:
		switchCenterButton->hide();
		break;
	case QEvent::WindowStateChange:
		if (isMinimized())
			switchCenterButton->hide();
		break;
	default:
		break;
	}
	return false;
}

void RudorEruzaMainWindow::closeEvent(QCloseEvent *event)
{
	// A refused close must leave the window working, so nothing is taken down before AcceptClose
	// agrees.
	if (!AcceptClose(event))
		return;
	switchCenterButton->hide();
	if (viewContainer)
		DetachLayoutWidgets(CenterLayout(), viewContainer);
	ClearPreview();
}
