/*
 * Assembles the window's source buttons, preview, video tiles and property panel, and turns clicks
 * and menu picks into new sources. InitWindow sets the pieces up in order; after that, control
 * arrives through slots and events. The source menu and the camera, document and capture entries
 * meet in AddSourceById, which checks the scene and then picks the dialog, manager or direct add
 * for the id. Selecting a scene item replaces the panel in propertyLayout. The tile container is
 * shared by the resize, monitor-live and close paths, which fit, detach or rebuild it.
 */
#include "BasicLiveHelper.h"
#include "BasicMsgBox.h"
#include "BasicTips.h"
#include "CameraCaptureDialog.h"
#include "CameraProperties.h"
#include "DrawProperties.h"
#include "EngineEventObserve.h"
#include "EngineStart.h"
#include "FileDialogs.h"
#include "FViewContainWidget.h"
#include "HViewContainWidget.h"
#include "ImageProperties.h"
#include "MediaProperties.h"
#include "ModeWindowParts.h"
#include "MonitorProperties.h"
#include "OBSApp.h"
#include "BasicPreview.h"
#include "RoomClient.h"
#include "SceneDrawWidget.h"
#include "SourceControlWidget.h"
#include "SourceOperations.h"
#include "TextProperties.h"
#include "ToolButton.h"
#include "UsersTabWidget.h"
#include "WidgetHelpers.h"

#include <QAction>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QFrame>
#include <QMenu>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <enginekit/EngineSourceIds.h>
#include <enginekit/LiveCoreEngine.h>

#include <util/config-file.h>

#include <cstring>

namespace
{

// One entry of the source menu; the id travels in the action's data and comes back to
// AddSourceById.
struct SourceKind {
	const char *id;
	// The menu's text when no module of the kind is loaded.
	const char *fallbackKey;
};

// The menu shows the kinds in this order.
const SourceKind sourceKinds[] = {{EngineSourceIds::Camera, "Camera"},
				  {EngineSourceIds::Document, "Document"},
				  {EngineSourceIds::MonitorCapture, "MonitorCapture"},
				  {EngineSourceIds::WindowCapture, "WindowCapture"},
				  {EngineSourceIds::Media, "Media"},
				  {EngineSourceIds::Image, "Image"},
				  {EngineSourceIds::Text, "Text"}};

QString KindText(const SourceKind &kind)
{
	// libobs returns null for an id that no loaded module has registered.
	const char *name = obs_source_get_display_name(kind.id);
	return name ? QString::fromUtf8(name) : QTStr(kind.fallbackKey);
}

} // namespace

BasicLiveHelper::BasicLiveHelper(QWidget *parent) : BasicMainWindow(parent) {}

BasicLiveHelper::~BasicLiveHelper() = default;

// The order matters: OnAdjustVideoView places the tiles around the preview, so BuildPreviewArea
// comes first, and UpdateOrientationWidgets needs the monitor button from BuildToolButtons.
void BasicLiveHelper::InitWindow()
{
	BuildToolButtons();
	BuildPreviewArea();
	OnAdjustVideoView(0);
	InitEngine();
	UpdateOrientationWidgets();
	EngineEventObserve::SubscribeEvents(this, {"OnLoadDocument", "OnRemoveDocument"});
}

void BasicLiveHelper::BuildToolButtons()
{
	struct ButtonEntry {
		// The address of the member that receives the new button, so that one loop can fill all
		// four.
		ToolButton **button;
		const char *name;
		const char *textKey;
		const char *normalIcon;
		const char *hoverIcon;
		void (BasicLiveHelper::*clicked)();
	};
	const ButtonEntry entries[] = {
	    {&cameraButton, "addCamera", "Camera", ":res/images/source/icon_camera_normal.svg",
	     ":res/images/source/icon_camera_active.svg", &BasicLiveHelper::OnAddCameraClicked},
	    {&documentButton, "addDocument", "Document",
	     ":res/images/source/icon_document_normal.svg",
	     ":res/images/source/icon_document_active.svg", &BasicLiveHelper::OnAddDocumentClicked},
	    {&monitorButton, "addMonitor", "Monitor", ":res/images/source/icon_screen_normal.svg",
	     ":res/images/source/icon_screen_active.svg", &BasicLiveHelper::OnAddMonitorClicked},
	    {&mediaButton, "addMedia", "Media", ":res/images/source/icon_media_normal.svg",
	     ":res/images/source/icon_media_active.svg", &BasicLiveHelper::OnAddMediaClicked},
	};
	auto *group = new QButtonGroup(this);
	for (const ButtonEntry &entry : entries) {
		ToolButton *button =
		    AddModeButton(entry.name, entry.textKey, entry.normalIcon, entry.hoverIcon);
		group->addButton(button);
		connect(button, &QToolButton::clicked, this, entry.clicked);
		*entry.button = button;
	}
	// The window filters its own events: eventFilter sees each resize and refits the tiles.
	installEventFilter(this);
}

void BasicLiveHelper::BuildPreviewArea()
{
	preview = new BasicPreview(RoomClient::LocalUser(), this);
	preview->setObjectName("preview");
	preview->setMinimumSize(160, 90);
	preview->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

	// The bar for drawing on the whole scene, where the service's client settings ask for it.
	if (config_get_default_bool(App()->GetGlobalConfig(), "General", "DrawScene")) {
		auto *drawBar = new SceneDrawWidget(this);
		drawBar->setFixedHeight(34);
		CenterLayout()->addWidget(drawBar);
		sceneDrawWidget = drawBar;
	}

	propertyLayout = ModeWindowParts::AddPropertyFrame(this, CenterLayout(), &propertyFrame);
	MainWidget()->setCurrentIndex(0);
}

OBSSceneItem BasicLiveHelper::GetVisibleDocumentItem()
{
	return SourceControl()->GetVisibleDocumentItem();
}

void BasicLiveHelper::UpdateOrientationWidgets()
{
	// Only landscape offers the monitor button, and with it the menu of OnAddMonitorClicked.
	if (monitorButton)
		monitorButton->setVisible(!IsPortraitOrientation());
}

// Going live needs at least one source; without one the user gets a toast and the start is
// refused.
bool BasicLiveHelper::CanStartLive()
{
	if (SourceControl()->SourceCount() > 0)
		return true;
	ShowToast("Basic.MsgBox.NoSource", TipWarning);
	return false;
}

void BasicLiveHelper::ClearPropertyPanel()
{
	// Before BuildPreviewArea there is no panel to clear.
	if (!propertyLayout)
		return;
	RemoveLayoutWidgets(propertyLayout);
}

void BasicLiveHelper::OnSceneIsEmpty(bool empty)
{
	if (!preview)
		return;
	if (empty) {
		preview->ShowEmptyPlaceholder(":res/images/source/icon_video_empty.svg",
					      QTStr("NoPreview"));
		// With no items left, nothing can be selected, so the last item's properties go too.
		ClearPropertyPanel();
	} else {
		preview->HideEmptyPlaceholder();
	}
}

void BasicLiveHelper::OnSelectSceneItem(OBSSceneItem item, bool)
{
	if (!propertyLayout)
		return;
	// Every selection change rebuilds the panel, for the item of the last one.
	ClearPropertyPanel();
	// Without an item the id becomes an empty string, which keeps strcmp off a null pointer; no
	// kind matches and the panel stays empty.
	obs_source_t *source = item ? obs_sceneitem_get_source(item) : nullptr;
	const char *id = source ? obs_source_get_id(source) : "";
	QWidget *panel = nullptr;
	if (std::strcmp(id, EngineSourceIds::MonitorCapture) == 0)
		panel = new MonitorProperties(this, item);
	else if (std::strcmp(id, EngineSourceIds::Image) == 0)
		panel = new ImageProperties(this, item);
	else if (std::strcmp(id, EngineSourceIds::Document) == 0)
		panel = new DrawProperties(this, item);
	else if (std::strcmp(id, EngineSourceIds::Media) == 0)
		panel = new MediaProperties(this, item);
	else if (std::strcmp(id, EngineSourceIds::Camera) == 0)
		panel = new CameraProperties(this, item);
	else if (std::strcmp(id, EngineSourceIds::Text) == 0)
		panel = new TextProperties(this, OBSSource(source));
	// A kind without a panel of its own, such as a window capture, leaves the area empty.
	if (panel)
		propertyLayout->insertWidget(0, panel);
}

void BasicLiveHelper::OnAdjustVideoView(int mode)
{
	// Kept so that OnCloseMonitorLive can rebuild the tiles in the mode last asked for.
	videoLayoutMode = mode;
	ModeWindowParts::RebuildTiles(viewContainer, mode, CenterLayout(), CenterInnerLayout(),
				      preview, this);
	// Newly built tiles have not been fitted to the window yet, and no resize need follow to do
	// it.
	OnVideoViewChange();
}

void BasicLiveHelper::OnVideoViewChange()
{
	ModeWindowParts::FitTiles(viewContainer, CenterLayout(), videoStripHeight);
}

void BasicLiveHelper::OnCreateMonitorLive()
{
	// The tiles leave this window's layout before the switch; OnCloseMonitorLive rebuilds them on
	// return.
	if (viewContainer)
		DetachLayoutWidgets(CenterLayout(), viewContainer);
	SwitchMonitorLive();
}

void BasicLiveHelper::OnCloseMonitorLive()
{
	// The scene is set again first, then the tiles, and the panel of the selected item comes last.
	SetCurrentScene();
	OnAdjustVideoView(videoLayoutMode);
	ShowSelectedItemPanelLater();
}

void BasicLiveHelper::OnOutputModeChanged(int mode)
{
	UpdateUserControls(mode);
	ModeWindowParts::ShowUsersTabsForMode(UsersTab(), mode);
}

void BasicLiveHelper::OnAddCameraClicked()
{
	// Brings the sources list to the front, where the new camera will be listed.
	UsersTab()->SelectTab(UsersTabWidget::SourcesTab);
	AddSourceById(EngineSourceIds::Camera);
}

void BasicLiveHelper::OnAddDocumentClicked()
{
	AddSourceById(EngineSourceIds::Document);
}

void BasicLiveHelper::OnAddMediaClicked()
{
	OnOpenMediaManager();
}

void BasicLiveHelper::OnAddMonitorClicked()
{
	QMenu menu(this);
	menu.setObjectName("monitors");
	menu.addAction(QTStr("MonitorLive"), this, &BasicLiveHelper::OnCreateMonitorLive);
	// The two capture entries share one slot, so the action's data tells them apart.
	menu.addAction(QTStr("MonitorCapture"), this, &BasicLiveHelper::OnAddMonitorCapture)
	    ->setData(QString(EngineSourceIds::MonitorCapture));
	menu.addAction(QTStr("WindowCapture"), this, &BasicLiveHelper::OnAddMonitorCapture)
	    ->setData(QString(EngineSourceIds::WindowCapture));
	// The menu opens beside the button, 2 pixels right of its top right corner and 30 above it.
	const QPoint corner = monitorButton->mapToGlobal(monitorButton->rect().topRight());
	menu.exec(corner + QPoint(2, -30));
}

void BasicLiveHelper::OnAddSourcesMenu(QPoint point)
{
	QMenu menu(this);
	menu.setObjectName("sourceMenu");
	for (const SourceKind &kind : sourceKinds) {
		QAction *action = menu.addAction(KindText(kind));
		action->setData(QString::fromUtf8(kind.id));
		connect(action, &QAction::triggered, this,
			&BasicLiveHelper::OnAddSourcesFromAction);
	}
	// Puts the menu's right edge at the point: for x = 500 and a menu 180 wide, it opens at x =
	// 320.
	menu.exec(QPoint(point.x() - menu.sizeHint().width(), point.y() + 2));
}

void BasicLiveHelper::OnAddSourcesFromAction()
{
	// sender() is the triggered action, also when OnAddMonitorCapture passes the call on; called
	// outside a signal it is null and nothing is added.
	if (auto *action = qobject_cast<QAction *>(sender()))
		AddSourceById(action->data().toString());
}

void BasicLiveHelper::OnAddMonitorCapture()
{
	OnAddSourcesFromAction();
}

void BasicLiveHelper::OnOpenDocument()
{
	OpenDocManager();
}

void BasicLiveHelper::OnLoadDocument(QString content)
{
	Sources()->LoadDocument(content);
}

// A deleted document leaves the preview and the live picture, also for the next start.
void BasicLiveHelper::OnRemoveDocument(QString fileId)
{
	// The project is saved only if ForgetDocument reports a change, so an unrelated file id costs
	// no write.
	if (SourceOperations::ForgetDocument(fileId))
		OnSaveProject();
}

// Adds a source of the given kind to the current scene. Without a scene it stops with an error
// toast; otherwise the id decides whether a dialog, a picker or a manager opens first, and kinds
// without one, such as text and monitor capture, are added directly.
void BasicLiveHelper::AddSourceById(const QString &id)
{
	if (SourceControl()->SceneCount() < 1) {
		ShowToast("Basic.MsgBox.NoScene", TipError);
		return;
	}
	// Owns the UTF-8 bytes that constData() lends to the calls below, so it must outlive them.
	const QByteArray kind = id.toUtf8();
	OBSScene scene = GetCurrentScene();
	// A scene takes one monitor capture and one media source; a second is turned away with a
	// warning. Other kinds may repeat.
	if ((id == EngineSourceIds::MonitorCapture || id == EngineSourceIds::Media) && scene &&
	    LiveCoreEngine::GetEngine()->IsExistSources(scene, kind.constData())) {
		ShowToast("Basic.MsgBox.ExistSource", TipWarning);
		return;
	}
	if (id == EngineSourceIds::Camera)
		ExecCameraDialog();
	else if (id == EngineSourceIds::WindowCapture)
		ExecWindowCapturePicker();
	else if (id == EngineSourceIds::Document)
		OpenDocManager();
	else if (id == EngineSourceIds::Media)
		OnOpenMediaManager();
	else if (id == EngineSourceIds::Image)
		AddImageSource();
	else
		Sources()->AddNamedSource(kind.constData());
}

void BasicLiveHelper::ExecCameraDialog()
{
	// exec() runs a nested event loop in which the window may go and take its child dialog along;
	// the QPointer is then null and the delete does nothing.
	QPointer<CameraCaptureDialog> dialog = new CameraCaptureDialog(this, GetCurrentScene(), true);
	dialog->exec();
	delete dialog;
}

void BasicLiveHelper::AddImageSource()
{
	const QString path = OpenImageFileDialog(this);
	// An empty path means the user cancelled the file dialog.
	if (!path.isEmpty())
		Sources()->AddImage(path);
}

bool BasicLiveHelper::eventFilter(QObject *watched, QEvent *event)
{
	if (watched == this && event->type() == QEvent::Resize)
		OnVideoViewChange();
	// Returning false lets the event go on, so the window still handles its own resize.
	return false;
}

void BasicLiveHelper::closeEvent(QCloseEvent *event)
{
	// A refused close must leave the window usable, so nothing is taken apart before this check.
	if (!AcceptClose(event))
		return;
	// The tile container is taken out of the layout first, then the panels and the preview are
	// cleared.
	if (viewContainer)
		DetachLayoutWidgets(CenterLayout(), viewContainer);
	ClearPropertyPanel();
	ClearPreview();
}
