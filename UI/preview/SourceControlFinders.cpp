// The scene and source panel's finders and the operations the main window calls.
#include "SourceControlWidget.h"
#include "RoomClient.h"
#include "SourceItemWidget.h"
#include "SourceListWidget.h"
#include "SourceRows.h"
#include "WidgetHelpers.h"

#include <QSignalBlocker>
#include <QTimer>

#include "enginekit/LiveCoreEngine.h"

#include <cstring>
#include <string>
#include <vector>

#include <enginekit/EngineSourceIds.h>

namespace
{

// A null item matches nothing, so a row without an item can be passed in unchecked.
bool SourceIdIs(obs_sceneitem_t *item, const char *id)
{
	return item && IsSourceId(obs_sceneitem_get_source(item), id);
}

bool SourceNameIs(obs_sceneitem_t *item, const char *name)
{
	return item && std::strcmp(obs_source_get_name(obs_sceneitem_get_source(item)), name) == 0;
}

bool SettingsBool(obs_sceneitem_t *item, const char *key)
{
	OBSDataAutoRelease settings = obs_source_get_settings(obs_sceneitem_get_source(item));
	return obs_data_get_bool(settings, key);
}

bool HasLocalFile(obs_sceneitem_t *item)
{
	OBSDataAutoRelease settings = obs_source_get_settings(obs_sceneitem_get_source(item));
	// libobs gives an empty string, not null, for a key that is not set, so the first character
	// can be read directly.
	return *obs_data_get_string(settings, "local_file") != '\0';
}

} // namespace

OBSScene SourceControlWidget::GetCurrentScene() const
{
	return SceneOfRow(sceneList->currentItem());
}

OBSSource SourceControlWidget::GetCurrentSceneSource() const
{
	OBSScene scene = GetCurrentScene();
	// obs_scene_get_source adds no reference; the returned OBSSource takes its own, which keeps
	// the source alive for the caller.
	return scene ? obs_scene_get_source(scene) : nullptr;
}

OBSSceneItem SourceControlWidget::GetSelectedSceneItem() const
{
	for (int i = 0; i < sourceList->count(); ++i) {
		if (sourceList->item(i)->isSelected())
			return ItemOfRow(sourceList->item(i));
	}
	return nullptr;
}

// Row 0 is the scene's top item, so with several visible documents the uppermost one is returned.
OBSSceneItem SourceControlWidget::GetVisibleDocumentItem() const
{
	for (int i = 0; i < sourceList->count(); ++i) {
		OBSSceneItem item = ItemOfRow(sourceList->item(i));
		if (item && obs_sceneitem_visible(item) &&
		    SourceIdIs(item, EngineSourceIds::Document))
			return item;
	}
	return nullptr;
}

OBSSceneItem SourceControlWidget::FindSceneItemById(const char *sourceId) const
{
	if (!sourceId)
		return nullptr;
	return LowestRowItem(
	    [sourceId](obs_sceneitem_t *item) { return SourceIdIs(item, sourceId); });
}

OBSSceneItem SourceControlWidget::FindSceneItemByName(const char *sourceName) const
{
	if (!sourceName)
		return nullptr;
	return LowestRowItem(
	    [sourceName](obs_sceneitem_t *item) { return SourceNameIs(item, sourceName); });
}

// Searches from the last row up, which is from the bottom of the scene. With matches in rows 0 and
// 2 it returns row 2's item, where FindSceneItemByKind would return row 0's.
OBSSceneItem
SourceControlWidget::LowestRowItem(const std::function<bool(obs_sceneitem_t *)> &matches) const
{
	for (int i = sourceList->count() - 1; i >= 0; --i) {
		OBSSceneItem item = ItemOfRow(sourceList->item(i));
		if (item && matches(item))
			return item;
	}
	return nullptr;
}

// Returns the uppermost match. With `select` false this is a plain lookup; with `select` true an
// item that is already selected is neither raised nor made current again.
OBSSceneItem SourceControlWidget::FindSceneItemByKind(const char *sourceId, bool select)
{
	for (int i = 0; sourceId && i < sourceList->count(); ++i) {
		OBSSceneItem item = ItemOfRow(sourceList->item(i));
		if (!SourceIdIs(item, sourceId))
			continue;
		if (select && !obs_sceneitem_selected(item)) {
			const bool raise =
			    SourceIdIs(item, EngineSourceIds::Camera) ||
			    SourceIdIs(item, EngineSourceIds::Document) ||
			    (SourceIdIs(item, EngineSourceIds::Media) && HasLocalFile(item));
			// Raising may move the row, so the row is looked up again from the item afterwards
			// instead of reusing `i`.
			if (raise)
				MoveItemToTop(item);
			// Making the row current selects its item in the scene.
			sourceList->setCurrentItem(FindItemRow(sourceList, item));
		}
		return item;
	}
	return nullptr;
}

void SourceControlWidget::MoveItemToTop(obs_sceneitem_t *item)
{
	obs_sceneitem_set_order(item, OBS_ORDER_MOVE_TOP);
	// The row follows at once, so a drag that comes next starts from the scene's order.
	sourceList->FollowSceneOrder(obs_sceneitem_get_scene(item));
}

QListWidgetItem *SourceControlWidget::SceneRowNamed(const char *name) const
{
	for (int i = 0; i < sceneList->count(); ++i) {
		QListWidgetItem *row = sceneList->item(i);
		obs_source_t *source = SourceOfRow(row);
		if (source && std::strcmp(obs_source_get_name(source), name) == 0)
			return row;
	}
	return nullptr;
}

// Puts the row of entry i at index i, working downwards. Rows A, B, C with the order C, A become
// C, A, B: C moves to 0, A is then already at 1, and the unnamed B ends up behind them.
void SourceControlWidget::SortScenesByNames(obs_data_array_t *order)
{
	QListWidgetItem *current = sceneList->currentItem();
	// Without the block, each change of the current row would reach
	// on_sceneList_currentItemChanged and switch the engine's scene.
	QSignalBlocker block(sceneList);
	for (size_t i = 0, count = obs_data_array_count(order); i < count; ++i) {
		OBSDataAutoRelease entry = obs_data_array_item(order, i);
		QListWidgetItem *row = SceneRowNamed(obs_data_get_string(entry, "name"));
		const int from = row ? sceneList->row(row) : -1;
		// The last test keeps the insert valid: with 3 rows, taking one leaves 2, and 2 is the
		// highest index that can be inserted at.
		if (from < 0 || from == int(i) || int(i) >= sceneList->count())
			continue;
		sceneList->insertItem(int(i), TakeRowLater(sceneList, from));
	}
	// Rows taken out lost their widgets; those in view get new ones.
	sceneList->MakeVisibleRowWidgets();
	// Taking rows out moved the current row; the current scene stays what it was.
	if (current)
		sceneList->setCurrentItem(current);
}

// Gives `item` the wanted visibility, raises the other cameras without changing theirs, and hides
// the rest. Cameras are raised from the top row down, so two of them swap: A above B ends as B
// above A.
void SourceControlWidget::SoloSceneItem(OBSSceneItem item, bool visible)
{
	for (int i = 0; i < sourceList->count(); ++i) {
		OBSSceneItem other = ItemOfRow(sourceList->item(i));
		if (!other)
			continue;
		if (other == item)
			obs_sceneitem_set_visible(other, visible);
		else if (SourceIdIs(other, EngineSourceIds::Camera))
			obs_sceneitem_set_order(other, OBS_ORDER_MOVE_TOP);
		else
			obs_sceneitem_set_visible(other, false);
	}
	// The rows follow once, after the loop; moving them inside it would shift the rows that `i`
	// still has to visit.
	if (OBSScene scene = GetCurrentScene())
		sourceList->FollowSceneOrder(scene);
}

// Does nothing once there are two scenes. Unlike SoloSceneItem it hides no item merely for not
// being the chosen one: apart from "camera_image", which takes its visibility from its own
// "filter" setting, the others keep theirs.
void SourceControlWidget::ShowSceneItem(OBSSceneItem item)
{
	if (sceneList->count() >= 2)
		return;
	for (int i = 0; i < sourceList->count(); ++i) {
		OBSSceneItem other = ItemOfRow(sourceList->item(i));
		if (!other)
			continue;
		if (other == item)
			obs_sceneitem_set_visible(other, true);
		else if (SourceNameIs(other, "camera_image"))
			obs_sceneitem_set_visible(other, SettingsBool(other, "filter"));
		else if (SourceNameIs(other, EngineSourceIds::Media))
			obs_sceneitem_set_order(other, OBS_ORDER_MOVE_TOP);
	}
	if (OBSScene scene = GetCurrentScene())
		sourceList->FollowSceneOrder(scene);
}

void SourceControlWidget::RemoveExtraScenes()
{
	// Collected first, because each removal is reported at once and deletes its row. With three
	// scenes, rows 2 and 1 go and row 0 stays; the references keep the sources alive through the
	// loop.
	std::vector<OBSSource> extra;
	for (int i = sceneList->count() - 1; i >= 1; --i)
		extra.emplace_back(SourceOfRow(sceneList->item(i)));
	for (const OBSSource &scene : extra)
		obs_source_remove(scene);
}

// Writes the scene names from the top row down under the "name" key, the form that
// SortScenesByNames reads back.
OBSDataArray SourceControlWidget::SceneOrder() const
{
	OBSDataArrayAutoRelease order = obs_data_array_create();
	for (int i = 0; i < sceneList->count(); ++i) {
		obs_source_t *source = SourceOfRow(sceneList->item(i));
		if (!source)
			continue;
		OBSDataAutoRelease entry = obs_data_create();
		obs_data_set_string(entry, "name", obs_source_get_name(source));
		obs_data_array_push_back(order, entry);
	}
	// The returned OBSDataArray takes its own reference before `order` releases the one from
	// creation.
	return order.Get();
}

// Worked out anew for each save, so the list depends on the live scene at that moment.
std::vector<std::string> SourceControlWidget::UnsavedSourceIds()
{
	if (RoomClient::LiveScene() == LiveScenePpt)
		return {EngineSourceIds::Media, EngineSourceIds::MonitorCapture,
			EngineSourceIds::WindowCapture};
	return {EngineSourceIds::MonitorCapture};
}

bool SourceControlWidget::SaveProject(bool lastSave)
{
	return LiveCoreEngine::GetEngine()->SaveAllSources(GetCurrentScene(), SceneOrder(),
							   UnsavedSourceIds(), lastSave);
}

void SourceControlWidget::SaveProjectInBackground()
{
	// The scene, the order and the ids are read from the widgets before the engine is called;
	// unlike SaveProject, no result comes back.
	LiveCoreEngine::GetEngine()->SaveAllSourcesInBackground(GetCurrentScene(), SceneOrder(),
								UnsavedSourceIds());
}

int SourceControlWidget::SceneCount() const
{
	return sceneList->count();
}

int SourceControlWidget::SourceCount() const
{
	return sourceList->count();
}

void SourceControlWidget::ClearLists()
{
	// The watches stop before the rows go, so clearing cannot queue new work. An edit save still
	// waiting on the timer is dropped, not carried out.
	orderWatch.Watch(nullptr);
	editWatch.Stop();
	editSaveTimer->stop();
	QSignalBlocker blockSources(sourceList);
	// Blocked because losing the current scene row would otherwise make the panel ask the engine
	// for another scene.
	QSignalBlocker blockScenes(sceneList);
	// At shutdown, before the engine closes: every reference goes now, not later.
	ClearListWidget(sourceList);
	ClearListWidget(sceneList);
}
