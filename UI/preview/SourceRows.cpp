/*
 * Makes, reads, finds and removes the rows of two list widgets whose rows carry a counted libobs
 * handle as their data. Rows are made with the handle and a height only, and every lookup goes
 * back through that handle, so the list itself is the only record of what is shown. Removal runs
 * in two steps: the row's widget gives up its handles and is hidden, then the row leaves the list.
 * Fitting new items and building titles stand beside this and keep no state here.
 */
#include "SourceRows.h"
#include "RoomClient.h"
#include "SourceItemWidget.h"

#include <QListWidget>
#include <QListWidgetItem>
#include <QVariant>

#include "enginekit/ItemGeometry.h"

#include <cstring>

#include <enginekit/EngineSourceIds.h>

namespace
{

// The type must match exactly: a scene row asked for an item gives a null handle, which is how
// SourceOfRow tells the two kinds apart.
template <typename Handle> Handle HandleOfRow(const QListWidgetItem *row)
{
	if (!row)
		return Handle();
	const QVariant value = row->data(Qt::UserRole);
	if (value.userType() != qMetaTypeId<Handle>())
		return Handle();
	return value.value<Handle>();
}

bool FitsWhenNew(obs_source_t *source)
{
	// A camera too: its picture need not match the canvas (1280x720 on a 640x360 canvas
	// would show a quarter of it).
	for (const char *id : {EngineSourceIds::Media, EngineSourceIds::MonitorCapture,
			       EngineSourceIds::WindowCapture, EngineSourceIds::Document,
			       EngineSourceIds::Camera}) {
		if (IsSourceId(source, id))
			return true;
	}
	// Pictures are judged by area: on a 1280x720 output (921,600 pixels) a 1920x1080 picture
	// (2,073,600) is fitted, while one of exactly 1280x720 keeps its size, as the comparison is
	// strict.
	if (!IsSourceId(source, EngineSourceIds::Image))
		return false;
	obs_video_info ovi = {};
	if (!obs_get_video_info(&ovi))
		return false;
	// In 64 bits: a large picture must not wrap around to a small area.
	const uint64_t area =
	    uint64_t(obs_source_get_width(source)) * obs_source_get_height(source);
	return area > uint64_t(ovi.output_width) * ovi.output_height;
}

template <typename Handle> QListWidgetItem *MakeRow(Handle handle)
{
	auto *row = new QListWidgetItem();
	row->setData(Qt::UserRole, QVariant::fromValue(handle));
	row->setSizeHint(QSize(0, SourceItemWidget::CollapsedHeight()));
	return row;
}

// The row's handles go now; the widget with the next turn of the event loop, hidden
// until then.
void ReleaseRowWidget(QListWidget *list, QListWidgetItem *row)
{
	if (QWidget *widget = list->itemWidget(row)) {
		// deleteLater puts off the destructor, so without this call the widget's references would
		// last until the event loop runs.
		if (auto *rowWidget = qobject_cast<SourceItemWidget *>(widget))
			rowWidget->ReleaseHandles();
		widget->hide();
		widget->deleteLater();
	}
}

} // namespace

QListWidgetItem *MakeSceneRow(obs_scene_t *scene)
{
	return MakeRow(OBSScene(scene));
}

QListWidgetItem *MakeItemRow(obs_sceneitem_t *item)
{
	return MakeRow(OBSSceneItem(item));
}

void FitNewItem(obs_sceneitem_t *item)
{
	obs_source_t *source = obs_sceneitem_get_source(item);
	if (!source)
		return;
	// This branch returns before the "create" mark is read or set, so fitting here neither depends
	// on the mark nor uses it up.
	if (RoomClient::LiveScene() == LiveScenePpt) {
		if (IsSourceId(source, EngineSourceIds::Camera))
			StretchToScreen(item, OBS_BOUNDS_SCALE_INNER);
		return;
	}
	// These are the source's own settings, not a copy, so the mark set below stays. It is set even
	// when nothing was fitted: a picture that is small now is not fitted later.
	OBSDataAutoRelease settings = obs_source_get_settings(source);
	if (!obs_data_get_bool(settings, "create") && FitsWhenNew(source))
		StretchToScreen(item, OBS_BOUNDS_SCALE_INNER);
	// Straight into the settings, without an update: the source is fitted at most once,
	// however often its rows are made, and the mark is stored with the collection.
	obs_data_set_bool(settings, "create", true);
}

bool IsSourceId(obs_source_t *source, const char *id)
{
	return source && std::strcmp(obs_source_get_id(source), id) == 0;
}

OBSScene SceneOfRow(const QListWidgetItem *row)
{
	return HandleOfRow<OBSScene>(row);
}

OBSSceneItem ItemOfRow(const QListWidgetItem *row)
{
	return HandleOfRow<OBSSceneItem>(row);
}

obs_source_t *SourceOfRow(const QListWidgetItem *row)
{
	// The pointer returned carries no reference of its own. The handle in the row keeps the source
	// alive, so take a reference before deleting the row if the source is needed afterwards.
	if (OBSScene scene = SceneOfRow(row))
		return obs_scene_get_source(scene);
	if (OBSSceneItem item = ItemOfRow(row))
		return obs_sceneitem_get_source(item);
	return nullptr;
}

QListWidgetItem *FindSceneRow(const QListWidget *list, obs_source_t *sceneSource)
{
	if (!sceneSource)
		return nullptr;
	for (int i = 0; i < list->count(); ++i) {
		OBSScene scene = SceneOfRow(list->item(i));
		if (scene && obs_scene_get_source(scene) == sceneSource)
			return list->item(i);
	}
	return nullptr;
}

QListWidgetItem *FindItemRow(const QListWidget *list, obs_sceneitem_t *item)
{
	if (!item)
		return nullptr;
	for (int i = 0; i < list->count(); ++i) {
		if (ItemOfRow(list->item(i)) == item)
			return list->item(i);
	}
	return nullptr;
}

void DeleteRowLater(QListWidget *list, QListWidgetItem *row)
{
	if (!row)
		return;
	// Must come before the delete: the widget is looked up through the row, and the row leaves the
	// list when it is deleted.
	ReleaseRowWidget(list, row);
	delete row;
}

QListWidgetItem *TakeRowLater(QListWidget *list, int index)
{
	// An index out of range gives null here, so nothing is released or taken.
	QListWidgetItem *row = list->item(index);
	if (!row)
		return nullptr;
	ReleaseRowWidget(list, row);
	return list->takeItem(index);
}

void ClearRowsLater(QListWidget *list)
{
	for (int i = 0; i < list->count(); ++i)
		ReleaseRowWidget(list, list->item(i));
	list->clear();
}

std::vector<OBSSceneItem> SceneItemsFromBottom(obs_scene_t *scene)
{
	std::vector<OBSSceneItem> items;
	if (!scene)
		return items;
	// Each emplace_back takes a reference, so the items outlive the enumeration; returning true
	// keeps it going to the last one.
	auto collect = [](obs_scene_t *, obs_sceneitem_t *item, void *param) {
		static_cast<std::vector<OBSSceneItem> *>(param)->emplace_back(item);
		return true;
	};
	obs_scene_enum_items(scene, collect, &items);
	return items;
}

QString SourceItemTitle(const char *sourceId, const char *sourceName, const char *localFile)
{
	const QString id = QString::fromUtf8(sourceId ? sourceId : "");
	const QString name = QString::fromUtf8(sourceName ? sourceName : "");
	if (id == EngineSourceIds::Media) {
		const QString file = QString::fromUtf8(localFile ? localFile : "");
		// Without a '/', lastIndexOf gives -1 and mid(0) keeps the whole text; "D:/clips/a.mp4"
		// gives "a.mp4". The ':' case below works the same way.
		return file.mid(file.lastIndexOf('/') + 1);
	}
	if (id == EngineSourceIds::WindowCapture)
		return name.mid(name.lastIndexOf(':') + 1);
	return name;
}

QString NumberedSceneName(const QString &pattern, int number)
{
	// With number 3, both "Scene" and "Scene %1" give "Scene 3".
	QString name = pattern.contains("%1") ? pattern : pattern + " %1";
	return name.replace("%1", QString::number(number));
}
