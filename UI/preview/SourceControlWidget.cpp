#include "SourceControlWidget.h"
#include "BasicMsgBox.h"
#include "EngineEventObserve.h"
#include "OBSApp.h"
#include "PanelIcons.h"
#include "PanelWindowCalls.h"
#include "SourceItemDelegate.h"
#include "SourceItemWidget.h"
#include "SourceListWidget.h"
#include "SourcePanelHost.h"
#include "SourceRows.h"
#include "ThreadCalls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "enginekit/LiveCoreEngine.h"

#include <vector>

namespace
{

// The engine events the panel follows, in the order it subscribes.
const char *const panelEvents[] = {"OnAddSource",       "OnRemoveSource",    "OnAddSceneItem",
				   "OnRemoveSceneItem", "OnSelectSceneItem", "OnSetCurrentScene"};

const char *SourceName(obs_source_t *source)
{
	return source ? obs_source_get_name(source) : "";
}

const char *SceneNameOf(obs_sceneitem_t *item)
{
	obs_scene_t *scene = obs_sceneitem_get_scene(item);
	return scene ? SourceName(obs_scene_get_source(scene)) : "";
}

struct RowSelection {
	OBSSceneItem item;
	bool selected;
};

void ApplySelection(void *data, obs_scene_t *)
{
	for (const RowSelection &row : *static_cast<std::vector<RowSelection> *>(data))
		obs_sceneitem_select(row.item, row.selected);
}

SourceItemWidget *RowWidget(QListWidget *list, QListWidgetItem *row)
{
	return row ? qobject_cast<SourceItemWidget *>(list->itemWidget(row)) : nullptr;
}

} // namespace

SourceControlWidget::SourceControlWidget(QWidget *parent)
    : QWidget(parent), orderWatch(this, [this] { FollowSceneOrder(); }),
      editWatch(this, [this] { RequestEditSave(); })
{
	setObjectName("sourceControlWidget");
	setAttribute(Qt::WA_StyledBackground);
	sceneControl = new QWidget(this);
	sceneControl->setObjectName("sceneControl");
	BuildHeader(sceneControl, "scenlabel", "SceneLabel", "clearScenes", "addScenes");
	sourceControl = new QWidget(this);
	sourceControl->setObjectName("sourceControl");
	BuildHeader(sourceControl, "sourcelabel", "SourceLabel", "clearSources", "addSources");
	addSources = sourceControl->findChild<QPushButton *>("addSources");
	BuildLists();
	RegisterEvents();
	editSaveTimer = new QTimer(this);
	editSaveTimer->setSingleShot(true);
	editSaveTimer->setInterval(editSaveDelayMs);
	connect(editSaveTimer, &QTimer::timeout, this, &SourceControlWidget::FlushSaveRequest);
	QMetaObject::connectSlotsByName(this);
}

SourceControlWidget::~SourceControlWidget()
{
	// No reorder handler may run once the panel goes. The hub forgets the panel by itself
	// when it is destroyed; at shutdown the hub may already be gone, and asking for it here
	// would make a new one.
	orderWatch.Watch(nullptr);
	editWatch.Stop();
}

void SourceControlWidget::BuildHeader(QWidget *header, const char *labelName, const char *textKey,
				      const char *clearName, const char *addName)
{
	header->setMinimumSize(100, 32);
	auto *label = new QLabel(QTStr(textKey), header);
	label->setObjectName(labelName);
	label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
	auto makeButton = [header](const char *name, PanelIcon icon) {
		auto *button = new QPushButton(header);
		button->setObjectName(name);
		button->setIcon(GetPanelIcon(icon));
		button->setIconSize(QSize(16, 16));
		button->setFixedSize(32, 32);
		button->setCursor(Qt::PointingHandCursor);
		button->setFocusPolicy(Qt::NoFocus);
		return button;
	};
	QPushButton *clear = makeButton(clearName, PanelIcon::Clear);
	QPushButton *add = makeButton(addName, PanelIcon::Add);
	auto *layout = new QHBoxLayout(header);
	layout->setContentsMargins(20, 0, 0, 0);
	layout->setSpacing(0);
	layout->addWidget(label, 0, Qt::AlignLeft);
	layout->addSpacerItem(
	    new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
	layout->addWidget(clear);
	layout->addWidget(add, 0, Qt::AlignRight | Qt::AlignVCenter);
}

void SourceControlWidget::BuildLists()
{
	sceneList = new SourceListWidget(this);
	sceneList->setObjectName("sceneList");
	sceneList->setFrameShape(QFrame::NoFrame);
	sceneList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
	sceneList->setDragEnabled(false);
	sceneList->setFlow(QListView::TopToBottom);
	sceneList->setItemDelegate(new SourceItemDelegate(sceneList));
	sceneList->setAttribute(Qt::WA_MacShowFocusRect, false);

	sourceWidget = new QStackedWidget(this);
	sourceWidget->setObjectName("sourceWidget");
	auto *emptyPage = new QWidget(sourceWidget);
	emptyPage->setObjectName("sourceEmptyPage");
	auto *emptyIcon = new QLabel(emptyPage);
	emptyIcon->setObjectName("sourceEmptyIcon");
	emptyIcon->setFixedSize(80, 80);
	emptyIcon->setPixmap(QIcon(":res/images/source/icon_source_empty.svg").pixmap(80, 80));
	auto *emptyText = new QLabel(QTStr("SourceEmpty"), emptyPage);
	emptyText->setObjectName("sourceEmptyText");
	emptyText->setAlignment(Qt::AlignCenter);
	auto *emptyLayout = new QVBoxLayout(emptyPage);
	emptyLayout->setSpacing(8);
	emptyLayout->addStretch();
	emptyLayout->addWidget(emptyIcon, 0, Qt::AlignCenter);
	emptyLayout->addWidget(emptyText, 0, Qt::AlignCenter);
	emptyLayout->addStretch();

	sourceList = new SourceListWidget(sourceWidget);
	sourceList->setObjectName("sourceList");
	sourceList->setFrameShape(QFrame::NoFrame);
	sourceList->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
	sourceList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
	sourceList->setDragEnabled(true);
	sourceList->setDragDropMode(QAbstractItemView::InternalMove);
	sourceList->setSelectionMode(QAbstractItemView::SingleSelection);
	sourceList->setItemDelegate(new SourceItemDelegate(sourceList));
	sourceList->setAttribute(Qt::WA_MacShowFocusRect, false);
	sourceWidget->addWidget(emptyPage);
	sourceWidget->addWidget(sourceList);
	sourceWidget->setCurrentIndex(0);

	auto *scenes = new QVBoxLayout();
	scenes->setSpacing(0);
	scenes->setContentsMargins(0, 0, 0, 0);
	scenes->addWidget(sceneControl);
	scenes->addWidget(sceneList);
	auto *sources = new QVBoxLayout();
	sources->setSpacing(0);
	sources->setContentsMargins(0, 0, 0, 0);
	sources->addWidget(sourceControl);
	sources->addWidget(sourceWidget);
	auto *panel = new QVBoxLayout(this);
	panel->setSpacing(0);
	panel->setContentsMargins(0, 0, 0, 0);
	// The sources get the larger share: a scene has more items than there are scenes.
	panel->addLayout(scenes, 2);
	panel->addLayout(sources, 3);
}

void SourceControlWidget::RegisterEvents()
{
	if (EngineEventObserve *hub = EngineEventObserve::Instance()) {
		for (const char *event : panelEvents)
			hub->Subscribe(event, this);
	}
}

void SourceControlWidget::ShowEmptyPage(bool empty)
{
	sourceWidget->setCurrentIndex(empty ? 0 : 1);
	if (emptyTold == int(empty))
		return;
	emptyTold = int(empty);
	if (SourcePanelHost *host = GetSourcePanelHost())
		host->OnSceneIsEmpty(empty);
}

void SourceControlWidget::RequestSave()
{
	if (saveQueued)
		return;
	saveQueued = true;
	CallLater(this, [this] { FlushSaveRequest(); });
}

void SourceControlWidget::RequestEditSave()
{
	editWatch.CallStarted();
	// Not put off by the edits that follow: a drag is saved as it goes.
	if (!editSaveTimer->isActive())
		editSaveTimer->start();
}

void SourceControlWidget::FlushSaveRequest()
{
	saveQueued = false;
	// This save holds the edits made so far.
	editSaveTimer->stop();
	if (SourcePanelHost *host = GetSourcePanelHost())
		host->OnSaveProject();
}

void SourceControlWidget::AddItemRow(obs_sceneitem_t *item, int index)
{
	QListWidgetItem *row = MakeItemRow(item);
	sourceList->insertItem(index, row);
	FitNewItem(item);
}

void SourceControlWidget::InsertSceneItemRow(obs_sceneitem_t *item)
{
	// An item is listed once, however its scene was announced.
	if (FindItemRow(sourceList, item))
		return;
	if (sourceList->count() == 0)
		ShowEmptyPage(false);
	AddItemRow(item, 0);
	// The new item becomes the only selected one.
	sourceList->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
	sourceList->MakeRowWidget(sourceList->item(0));
}

void SourceControlWidget::ClearSourceRows()
{
	QSignalBlocker block(sourceList);
	ClearRowsLater(sourceList);
}

void SourceControlWidget::LoadSceneItems(obs_scene_t *scene)
{
	ShowEmptyPage(true);
	ClearSourceRows();
	orderWatch.Watch(obs_scene_get_source(scene));
	const std::vector<OBSSceneItem> items = SceneItemsFromBottom(scene);
	if (items.empty())
		return;
	{
		// The rows first, while the list is still hidden behind the placeholder (a shown
		// list lays itself out again for every row), and then one selection, the top
		// item's: the state that inserting and selecting each row in turn ends in, with
		// one locked update instead of one per row. Rows get their widgets as they come
		// into view, once the list is shown, each styled as selected or not from the
		// start.
		QSignalBlocker block(sourceList);
		for (auto item = items.rbegin(); item != items.rend(); ++item)
			AddItemRow(*item, sourceList->count());
	}
	sourceList->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
	ShowEmptyPage(false);
	sourceList->MakeVisibleRowWidgets();
}

void SourceControlWidget::OnAddSceneItem(OBSSceneItem item)
{
	if (!item)
		return;
	OBSScene current = GetCurrentScene();
	if (current && obs_sceneitem_get_scene(item) == current)
		InsertSceneItemRow(item);
	obs_source_t *source = obs_sceneitem_get_source(item);
	blog(LOG_INFO, "[source]:User added source '%s' (%s) to scene '%s'", SourceName(source),
	     obs_source_get_id(source), SceneNameOf(item));
	if (!LiveCoreEngine::GetEngine()->AnnouncingStoredScenes())
		RequestSave();
}

void SourceControlWidget::OnRemoveSceneItem(OBSSceneItem item)
{
	if (!item)
		return;
	DeleteRowLater(sourceList, FindItemRow(sourceList, item));
	if (sourceList->count() == 0)
		ShowEmptyPage(true);
	obs_source_t *source = obs_sceneitem_get_source(item);
	blog(LOG_INFO, "[source]:User Removed source '%s' (%s) from scene '%s'", SourceName(source),
	     obs_source_get_id(source), SceneNameOf(item));
	RequestSave();
}

void SourceControlWidget::OnSelectSceneItem(OBSScene scene, OBSSceneItem item, bool select)
{
	if (selectionUpdates > 0) {
		// Raised inside the panel's own locked update: the scene's locks hold the render
		// and audio threads, so no widget work (nor the main window's panels) happens now.
		CallLater(this, [this, scene, item, select] {
			OnSelectSceneItem(scene, item, select);
		});
		return;
	}
	OBSScene current = GetCurrentScene();
	if (!scene || scene != current || !item)
		return;
	// A queued event may be older than the item's state: the rows take the state as it is
	// now, and only an item still selected is reported to the main window.
	const bool selected = obs_sceneitem_selected(item);
	{
		QSignalBlocker block(sourceList);
		for (int i = 0; i < sourceList->count(); ++i) {
			QListWidgetItem *row = sourceList->item(i);
			if (ItemOfRow(row) == item && row->isSelected() != selected)
				row->setSelected(selected);
		}
	}
	SourcePanelHost *host = GetSourcePanelHost();
	if (select && selected && host)
		host->OnSelectSceneItem(item, true);
}

void SourceControlWidget::OnReorderSceneItem(obs_sceneitem_t *item, size_t idx)
{
	sourceList->MoveItemRow(item, idx);
}

void SourceControlWidget::FollowSceneOrder()
{
	orderWatch.CallStarted();
	if (OBSScene scene = GetCurrentScene())
		sourceList->FollowSceneOrder(scene);
}

void SourceControlWidget::OnAddSource(OBSSource source)
{
	obs_scene_t *scene = obs_scene_from_source(source);
	if (!scene)
		return;
	const bool stored = LiveCoreEngine::GetEngine()->AnnouncingStoredScenes();
	editWatch.AddScene(source);
	if (!FindSceneRow(sceneList, source)) {
		// The stored scenes come in a burst that ends with the current one, to which the
		// list then scrolls: the rows get their widgets once it has.
		if (stored)
			HoldSceneRowWidgets();
		sceneList->addItem(MakeSceneRow(scene));
		sceneList->MakeVisibleRowWidgets();
	}
	for (const OBSSceneItem &item : SceneItemsFromBottom(scene))
		OnAddSceneItem(item);
	blog(LOG_INFO, "[source]:User Add Scene source '%s' ", SourceName(source));
	// The scenes of a collection file read whole, as the start reports them: the file
	// already holds them.
	if (!stored)
		RequestSave();
}

void SourceControlWidget::HoldSceneRowWidgets()
{
	if (sceneList->RowWidgetsHeld())
		return;
	sceneList->HoldRowWidgets(true);
	// Let go with the next turn of the event loop at the latest.
	CallLater(this, [this] { sceneList->HoldRowWidgets(false); });
}

void SourceControlWidget::OnRemoveSource(OBSSource source)
{
	if (!source)
		return;
	editWatch.RemoveScene(source);
	if (QListWidgetItem *row = FindSceneRow(sceneList, source)) {
		if (row == sceneList->currentItem()) {
			ClearSourceRows();
			ShowEmptyPage(true);
		}
		if (orderWatch.Watched() == source.Get())
			orderWatch.Watch(nullptr);
		// Qt makes a neighbour current, which becomes the current scene.
		DeleteRowLater(sceneList, row);
	}
	if (sceneList->count() == 0)
		CallLater(this, [this] { on_addScenes_clicked(); });
	blog(LOG_INFO, "[source]:User Remove Scene source '%s' ", SourceName(source));
	RequestSave();
}

void SourceControlWidget::OnSetCurrentScene(OBSSource source)
{
	QListWidgetItem *row = FindSceneRow(sceneList, source);
	if (row && row != sceneList->currentItem()) {
		SourceItemWidget *previous = RowWidget(sceneList, sceneList->currentItem());
		QSignalBlocker block(sceneList);
		switchingScene = true;
		sceneList->setCurrentItem(row);
		switchingScene = false;
		if (previous)
			previous->HideActions();
	}
	sceneList->HoldRowWidgets(false);
	obs_scene_t *scene = obs_scene_from_source(source);
	if (scene && sceneList->count() > 0)
		LoadSceneItems(scene);
}

void SourceControlWidget::on_addScenes_clicked()
{
	const QString pattern = QTStr("SceneName");
	QString name;
	for (int n = 1;; ++n) {
		name = NumberedSceneName(pattern, n);
		OBSSourceAutoRelease taken = obs_get_source_by_name(name.toUtf8().constData());
		if (!taken)
			break;
	}
	LiveCoreEngine::GetEngine()->AddScene(name.toUtf8().constData());
}

void SourceControlWidget::on_clearScenes_clicked()
{
	if (sceneList->count() < 2)
		return;
	if (BasicMsgBox::ShowWarning(PanelMainWindow(), QTStr("Basic.MsgBox.ClearScenes"),
				     QTStr("Basic.MsgBox.ConfirmClear"), QString()) != 1)
		return;
	std::vector<OBSSource> scenes;
	auto collect = [](void *param, obs_source_t *source) {
		if (obs_scene_from_source(source))
			static_cast<std::vector<OBSSource> *>(param)->emplace_back(source);
		return true;
	};
	obs_enum_scenes(collect, &scenes);
	// Each removal is reported at once; the last one queues a new scene.
	for (const OBSSource &scene : scenes)
		obs_source_remove(scene);
}

void SourceControlWidget::on_addSources_clicked()
{
	const QPoint corner = addSources->mapToGlobal(addSources->rect().bottomRight());
	CallPanelHostLater(PanelMainWindow(),
			   [corner](SourcePanelHost &host) { host.OnAddSourcesMenu(corner); });
}

void SourceControlWidget::on_clearSources_clicked()
{
	if (sourceList->count() < 1)
		return;
	if (BasicMsgBox::ShowMsgBox(this, QTStr("Basic.MsgBox.ClearSources"),
				    QTStr("Basic.MsgBox.ConfirmClear"), QString(), QString(),
				    MsgBoxConfirmRed) != 1)
		return;
	OBSScene scene = GetCurrentScene();
	if (!scene)
		return;
	ClearSourceRows();
	ShowEmptyPage(true);
	std::vector<OBSSource> sources;
	for (const OBSSceneItem &item : SceneItemsFromBottom(scene))
		sources.emplace_back(obs_sceneitem_get_source(item));
	// The sources themselves go, and with them their items in every scene.
	for (const OBSSource &source : sources)
		obs_source_remove(source);
}

void SourceControlWidget::on_sceneList_currentItemChanged(QListWidgetItem *current,
							  QListWidgetItem *prev)
{
	if (switchingScene)
		return;
	if (!current) {
		LiveCoreEngine::GetEngine()->SetCurrentScene(nullptr, false);
		return;
	}
	if (SourceItemWidget *previous = RowWidget(sceneList, prev))
		previous->HideActions();
	// The engine answers with "OnSetCurrentScene", which lists the scene's items.
	OBSScene scene = SceneOfRow(current);
	LiveCoreEngine::GetEngine()->SetCurrentScene(scene ? obs_scene_get_source(scene) : nullptr,
						     false);
}

void SourceControlWidget::on_sourceList_itemSelectionChanged()
{
	OBSScene scene = GetCurrentScene();
	if (!scene)
		return;
	QSignalBlocker block(sourceList);
	std::vector<RowSelection> rows;
	rows.reserve(size_t(sourceList->count()));
	for (int i = 0; i < sourceList->count(); ++i) {
		QListWidgetItem *row = sourceList->item(i);
		OBSSceneItem item = ItemOfRow(row);
		if (!row->isSelected()) {
			if (SourceItemWidget *widget = RowWidget(sourceList, row))
				widget->HideActions();
		}
		if (item && obs_sceneitem_get_scene(item) == scene)
			rows.push_back({item, row->isSelected()});
	}
	// One locked update, so the render thread never sees half a selection.
	++selectionUpdates;
	obs_scene_atomic_update(scene, ApplySelection, &rows);
	--selectionUpdates;
}
