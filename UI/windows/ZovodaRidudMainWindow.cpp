/*
 * Builds the classroom window and keeps its buttons, property panel, placeholder and video tiles
 * in step with the scene. InitWindow sets up widgets first, then starts the engine and adds the
 * media and document items. From then on a button click looks up the item of its kind, while
 * OnSelectSceneItem swaps the panel, checks the button and refreshes the placeholder. Document
 * events from outside come in through OnLoadDocument and OnRemoveDocument. The members filled
 * during InitWindow are null before it, which is why several slots test them.
 */
#include "ZovodaRidudMainWindow.h"
#include "CameraCaptureDialog.h"
#include "CameraProperties.h"
#include "DrawProperties.h"
#include "EngineEventObserve.h"
#include "HViewContainWidget.h"
#include "FViewContainWidget.h"
#include "MediaProperties.h"
#include "ModeWindowParts.h"
#include "ProfileServices.h"
#include "OBSApp.h"
#include "RoomClient.h"
#include "SourceControlWidget.h"
#include "SourceOperations.h"
#include "ToolButton.h"
#include "UsersTabWidget.h"
#include "WidgetHelpers.h"

#include <QAction>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QFrame>
#include <QMenu>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <enginekit/EngineSourceIds.h>
#include <enginekit/ItemGeometry.h>
#include <enginekit/LiveCoreEngine.h>

#include <cstring>

namespace
{

// Gives a non-null string even for a null item or source, so callers can pass the result straight
// to strcmp.
const char *SourceId(obs_sceneitem_t *item)
{
	obs_source_t *source = item ? obs_sceneitem_get_source(item) : nullptr;
	const char *id = source ? obs_source_get_id(source) : nullptr;
	return id ? id : "";
}

// The settings of the scene panel's first item of that kind; null without one.
OBSDataAutoRelease FirstItemSettings(SourceControlWidget *panel, const char *id)
{
	// The settings returned carry their own reference, so they stay valid after this item handle
	// is released.
	OBSSceneItem item = panel->FindSceneItemById(id);
	obs_source_t *source = item ? obs_sceneitem_get_source(item) : nullptr;
	return source ? obs_source_get_settings(source) : nullptr;
}

// The display name is null when no module has registered the id; the id itself then serves as the
// name. Both places that add items take their source names from here, so an item added later gets
// the same name as one added at the start.
QString KindName(const char *id)
{
	const char *name = obs_source_get_display_name(id);
	return QString::fromUtf8(name ? name : id);
}

} // namespace

// Creates no widgets of its own; InitWindow must run before the buttons, the preview and the
// property layout exist.
ZovodaRidudMainWindow::ZovodaRidudMainWindow(QWidget *parent) : BasicMainWindow(parent) {}

ZovodaRidudMainWindow::~ZovodaRidudMainWindow() = default;

void ZovodaRidudMainWindow::InitWindow()
{
	BuildCentreButtons();
	BuildPreviewArea();
	UsersTab()->SetTabVisible(UsersTabWidget::SourcesTab, false);
	// Needs the preview from BuildPreviewArea, which goes into the tiles here.
	OnAdjustVideoView(0);
	InitEngine();
	UpdateOrientationWidgets();
	if (IsEngineStarted()) {
		// The engine hands back the item of that name when a restored scene has it, so
		// the collection keeps one of each however often the window starts.
		AddCentreItem(EngineSourceIds::Media, false);
		AddCentreItem(EngineSourceIds::Document, true);
	}
	// These strings are the names of slots of this class, so renaming a slot means changing its
	// string too.
	EngineEventObserve::SubscribeEvents(this, {"OnLoadDocument", "OnRemoveDocument"});
}

void ZovodaRidudMainWindow::AddCentreItem(const char *id, bool visible)
{
	OBSScene scene = GetCurrentScene();
	if (!scene)
		return;
	const QByteArray name = KindName(id).toUtf8();
	OBSSourceAutoRelease source = LiveCoreEngine::GetEngine()->AddSource(
	    scene, id, name.constData(), nullptr, visible);
	// AddSource returns a new reference that the holder drops at the end of the function; the
	// scene keeps the source alive through its item.
	if (!source)
		blog(LOG_WARNING, "[window]:the %s item could not be added", id);
}

void ZovodaRidudMainWindow::BuildCentreButtons()
{
	// One row for each button: the member to fill, its object name, text key and icons, whether it
	// stays checked, and its click slot.
	struct ButtonEntry {
		ToolButton **button;
		const char *name;
		const char *textKey;
		const char *normalIcon;
		const char *activeIcon;
		bool checkable;
		void (ZovodaRidudMainWindow::*clicked)();
	};
	const ButtonEntry entries[] = {
	    {&cameraButton, "addCamera", "Camera", ":res/images/source/icon_camera_normal.svg",
	     ":res/images/source/icon_camera_active.svg", true,
	     &ZovodaRidudMainWindow::OnAddCameraClicked},
	    {&documentButton, "addDocument", "Document",
	     ":res/images/source/icon_document_normal.svg",
	     ":res/images/source/icon_document_active.svg", true,
	     &ZovodaRidudMainWindow::OnAddDocumentClicked},
	    {&mediaButton, "addMedia", "Media", ":res/images/source/icon_media_normal.svg",
	     ":res/images/source/icon_media_active.svg", true,
	     &ZovodaRidudMainWindow::OnAddMediaClicked},
	    {&monitorButton, "addMonitor", "Monitor", ":res/images/source/icon_screen_normal.svg",
	     ":res/images/source/icon_screen_active.svg", false,
	     &ZovodaRidudMainWindow::OnCreateMonitorLive},
	};
	auto *group = new QButtonGroup(this);
	// Checking one button unchecks the others, so the slots below only ever call setChecked(true).
	// The monitor button isn't checkable, so clicking it leaves the current choice standing.
	group->setExclusive(true);
	for (const ButtonEntry &entry : entries) {
		ToolButton *button =
		    AddModeButton(entry.name, entry.textKey, entry.normalIcon, entry.activeIcon);
		if (entry.checkable) {
			button->setCheckable(true);
			button->SetCheckedIcons(entry.activeIcon, entry.activeIcon);
		}
		group->addButton(button);
		// clicked comes from a click and not from setChecked, so checking a button in
		// OnSelectSceneItem doesn't run its click slot again.
		connect(button, &QToolButton::clicked, this, entry.clicked);
		*entry.button = button;
	}
	// The window filters its own events; eventFilter picks the resizes out of them.
	installEventFilter(this);
}

void ZovodaRidudMainWindow::BuildPreviewArea()
{
	preview = new BasicPreview(RoomClient::LocalUser(), this);
	preview->setObjectName("preview");
	preview->setMinimumSize(160, 90);
	preview->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
	// The buttons are built before this, so a non-null propertyLayout also means that they exist.
	// OnSelectSceneItem relies on that when it tests only the layout.
	propertyLayout = ModeWindowParts::AddPropertyFrame(this, CenterLayout(), &propertyFrame);
	MainWidget()->setCurrentIndex(0);
}

OBSSceneItem ZovodaRidudMainWindow::GetVisibleDocumentItem()
{
	return SourceControl()->GetVisibleDocumentItem();
}

void ZovodaRidudMainWindow::UpdateOrientationWidgets()
{
	if (monitorButton)
		monitorButton->setVisible(!IsPortraitOrientation());
}

void ZovodaRidudMainWindow::OnSceneIsEmpty(bool empty)
{
	if (empty && propertyLayout)
		RemoveLayoutWidgets(propertyLayout);
}

// The select flag is ignored: the panel follows the item alone. The old panel goes first, so a
// null item or one of another kind leaves the frame without a panel.
void ZovodaRidudMainWindow::OnSelectSceneItem(OBSSceneItem item, bool)
{
	if (!propertyLayout)
		return;
	RemoveLayoutWidgets(propertyLayout);
	const char *id = SourceId(item);
	QWidget *panel = nullptr;
	if (std::strcmp(id, EngineSourceIds::Document) == 0) {
		panel = new DrawProperties(this, item);
		documentButton->setChecked(true);
		// Document and media items go through SoloSceneItem, as one of them fills the picture at a
		// time. The camera branch leaves it out, so choosing a camera doesn't change which of them
		// shows.
		SourceControl()->SoloSceneItem(item, true);
		OnUpdateDocumentTip();
	} else if (std::strcmp(id, EngineSourceIds::Camera) == 0) {
		panel = new CameraProperties(this, item);
		cameraButton->setChecked(true);
		if (preview)
			preview->HideEmptyPlaceholder();
	} else if (std::strcmp(id, EngineSourceIds::Media) == 0) {
		panel = new MediaProperties(this, item);
		mediaButton->setChecked(true);
		SourceControl()->SoloSceneItem(item, true);
		OnUpdateMediaTip();
	}
	if (panel)
		propertyLayout->insertWidget(0, panel);
}

void ZovodaRidudMainWindow::OnCheckItemValid(OBSSceneItem item)
{
	const char *id = SourceId(item);
	if (std::strcmp(id, EngineSourceIds::Camera) == 0) {
		cameraButton->setChecked(true);
	} else if (std::strcmp(id, EngineSourceIds::Document) == 0) {
		documentButton->setChecked(true);
	} else if (std::strcmp(id, EngineSourceIds::Media) == 0) {
		// A media item counts only once it has a file; without one the checked button stays as it
		// is.
		OBSDataAutoRelease settings = obs_source_get_settings(obs_sceneitem_get_source(item));
		const char *file = settings ? obs_data_get_string(settings, "local_file") : "";
		if (file && *file)
			mediaButton->setChecked(true);
	}
}

void ZovodaRidudMainWindow::OnAddCameraClicked()
{
	if (SourceControl()->FindSceneItemByKind(EngineSourceIds::Camera, true)) {
		// Queued, so the click is fully handled before the menu starts its own modal event loop.
		QMetaObject::invokeMethod(this, &ZovodaRidudMainWindow::OnPopupCameraMenu,
					  Qt::QueuedConnection);
		return;
	}
	// The dialog is a child of this window and could be destroyed with it while exec runs. The
	// QPointer then turns null, and deleting null does nothing.
	QPointer<CameraCaptureDialog> dialog = new CameraCaptureDialog(this, GetCurrentScene(), true);
	dialog->exec();
	delete dialog;
	// A capture source can report a size of 0 until its first picture arrives, so placement waits
	// three seconds. It runs after a cancelled dialog too, where OnResetCameraItem finds no camera
	// and returns.
	QTimer::singleShot(3000, this, &ZovodaRidudMainWindow::OnResetCameraItem);
}

void ZovodaRidudMainWindow::OnAddDocumentClicked()
{
	SourceControl()->FindSceneItemByKind(EngineSourceIds::Document, true);
}

void ZovodaRidudMainWindow::OnAddMediaClicked()
{
	SourceControl()->FindSceneItemByKind(EngineSourceIds::Media, true);
}

void ZovodaRidudMainWindow::OnPopupCameraMenu()
{
	QMenu menu(this);
	menu.setObjectName("cameraMenu");
	// OnCameraAction tells the entries apart by this data, so the numbers must match its branches.
	menu.addAction(QTStr("Settings"), this, &ZovodaRidudMainWindow::OnCameraAction)->setData(0);
	menu.addAction(QTStr("Close"), this, &ZovodaRidudMainWindow::OnCameraAction)->setData(1);
	const QPoint corner = cameraButton->mapToGlobal(cameraButton->rect().topRight());
	menu.exec(corner + QPoint(2, 0));
}

void ZovodaRidudMainWindow::OnCameraAction()
{
	// sender() is null when the slot is called directly rather than by a menu action.
	auto *action = qobject_cast<QAction *>(sender());
	if (!action)
		return;
	const int choice = action->data().toInt();
	if (choice == 0) {
		SourceControl()->FindSceneItemByKind(EngineSourceIds::Camera, true);
	} else if (choice == 1) {
		if (OBSSceneItem item =
			SourceControl()->FindSceneItemByKind(EngineSourceIds::Camera, false))
			obs_sceneitem_remove(item);
	}
}

void ZovodaRidudMainWindow::OnResetCameraItem()
{
	OBSSceneItem item = SourceControl()->FindSceneItemByKind(EngineSourceIds::Camera, false);
	obs_source_t *source = item ? obs_sceneitem_get_source(item) : nullptr;
	// The height is divided by below, so a source without a size must stop here.
	if (!source || obs_source_get_width(source) == 0 || obs_source_get_height(source) == 0)
		return;
	obs_video_info video = {};
	if (!obs_get_video_info(&video) || video.base_height == 0)
		return;
	// A sixth of the canvas's height (180 of 1080), 5 of 1080 from the edges: the same
	// corner of the picture on any canvas.
	const float canvasHeight = float(video.base_height);
	const float scale = canvasHeight / 6.0f / float(obs_source_get_height(source));
	const float margin = canvasHeight * 5.0f / 1080.0f;
	// A new camera is fitted to the canvas by a bounding box, which would overrule the
	// scale: the placement takes the box off first.
	obs_sceneitem_set_bounds_type(item, OBS_BOUNDS_NONE);
	vec2 scales;
	vec2_set(&scales, scale, scale);
	obs_sceneitem_set_scale(item, &scales);
	vec2 topLeft, bottomRight;
	// Measured after the new scale is set, because the corner depends on the scaled width. The box
	// also covers a rotated item.
	GetItemBox(item, topLeft, bottomRight);
	vec2 corner;
	// On a 1920x1080 canvas an uncropped, unrotated 1280x720 camera gets scale 180 / 720 = 0.25
	// and is 320 wide, so its corner lies at x = 1920 - 320 - 5 = 1595, y = 5.
	vec2_set(&corner, float(video.base_width) - (bottomRight.x - topLeft.x) - margin, margin);
	SetItemTL(item, corner);
}

void ZovodaRidudMainWindow::OnCreateMonitorLive()
{
	if (preview)
		preview->HideEmptyPlaceholder();
	if (viewContainer)
		DetachLayoutWidgets(CenterLayout(), viewContainer);
	SwitchMonitorLive();
}

void ZovodaRidudMainWindow::OnCloseMonitorLive()
{
	SetCurrentScene();
	// The mode kept by the last OnAdjustVideoView brings back the tile layout that was in use
	// before monitor sharing.
	OnAdjustVideoView(videoLayoutMode);
	ShowSelectedItemPanelLater();
}

void ZovodaRidudMainWindow::OnOutputModeChanged(int mode)
{
	UpdateUserControls(mode);
	// Runs before the sources tab is hidden, so that whatever it shows for the mode can't bring
	// that tab back.
	ModeWindowParts::ShowUsersTabsForMode(UsersTab(), mode);
	// This window keeps its sources to its centre buttons.
	UsersTab()->SetTabVisible(UsersTabWidget::SourcesTab, false);
}

void ZovodaRidudMainWindow::OnAdjustVideoView(int mode)
{
	videoLayoutMode = mode;
	ModeWindowParts::RebuildTiles(viewContainer, mode, CenterLayout(), CenterInnerLayout(),
				      preview, this);
	OnVideoViewChange();
}

void ZovodaRidudMainWindow::OnVideoViewChange()
{
	ModeWindowParts::FitTiles(viewContainer, CenterLayout(), videoStripHeight);
}

void ZovodaRidudMainWindow::OnOpenDocument()
{
	OpenDocManager();
}

void ZovodaRidudMainWindow::OnLoadDocument(QString content)
{
	OBSDataAutoRelease settings = SourceOperations::DocumentSettings(content);
	if (!settings)
		return;
	if (OBSSceneItem item =
		SourceControl()->FindSceneItemByKind(EngineSourceIds::Document, false)) {
		// obs_source_update merges: keys in the new settings replace the old ones, others keep
		// their values. The scene item itself stays, with its position and scale.
		obs_source_update(obs_sceneitem_get_source(item), settings);
		return;
	}
	OBSScene scene = GetCurrentScene();
	if (!scene)
		return;
	const QByteArray name = KindName(EngineSourceIds::Document).toUtf8();
	OBSSourceAutoRelease source = LiveCoreEngine::GetEngine()->AddSource(
	    scene, EngineSourceIds::Document, name.constData(), settings, true);
}

// A deleted document leaves the preview and the live picture, also for the next start.
void ZovodaRidudMainWindow::OnRemoveDocument(QString fileId)
{
	if (!SourceOperations::ForgetDocument(fileId))
		return;
	OnSaveProject();
	OnUpdateDocumentTip();
}

void ZovodaRidudMainWindow::OnUpdateDocumentTip()
{
	OBSDataAutoRelease settings = FirstItemSettings(SourceControl(), EngineSourceIds::Document);
	if (!settings || !preview)
		return;
	const QString fileId = QString::fromUtf8(obs_data_get_string(settings, "file_id"));
	// With doc_type 1, a file_id of "empty" shows the placeholder and "a42" hides it. With
	// doc_type 0 it is hidden whatever the id, and a missing doc_type reads as 0.
	if (obs_data_get_int(settings, "doc_type") == 0 ||
	    (!fileId.isEmpty() && fileId != "empty"))
		preview->HideEmptyPlaceholder();
	else
		preview->ShowEmptyPlaceholder(":res/images/source/icon_document_empty.svg",
					      QTStr("DocEmpty"));
}

void ZovodaRidudMainWindow::OnUpdateMediaTip()
{
	OBSDataAutoRelease settings = FirstItemSettings(SourceControl(), EngineSourceIds::Media);
	if (!settings || !preview)
		return;
	// obs_data_get_string gives an empty string for a missing key, not null, so it can be
	// dereferenced directly.
	if (*obs_data_get_string(settings, "local_file"))
		preview->HideEmptyPlaceholder();
	else
		preview->ShowEmptyPlaceholder(":res/images/source/icon_video_empty.svg",
					      QTStr("MediaEmpty"));
}

bool ZovodaRidudMainWindow::eventFilter(QObject *watched, QEvent *event)
{
	if (watched == this && event->type() == QEvent::Resize)
		OnVideoViewChange();
	// False lets each event go on to its normal handling; true would swallow it.
	return false;
}

void ZovodaRidudMainWindow::closeEvent(QCloseEvent *event)
{
	// A refused close returns before anything is taken apart, so the window stays usable.
	if (!AcceptClose(event))
		return;
	if (viewContainer)
		DetachLayoutWidgets(CenterLayout(), viewContainer);
	if (propertyLayout)
		RemoveLayoutWidgets(propertyLayout);
	ClearPreview();
}
