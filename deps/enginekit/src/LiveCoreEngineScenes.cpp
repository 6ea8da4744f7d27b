/*
 * Adds scenes and sources, announces them through the relay, saves the collection and looks up
 * sources and devices. AddScene and SetCurrentScene set the scene channel before they raise the
 * change of scene. LoadSceneSources announces the scenes the relay tracks and raises the current
 * one last. Both save methods build the text on the calling thread and pass it to one shared
 * CollectionWriter, made on first use; one waits for the result and the other returns at once.
 */
#include "enginekit/LiveCoreEngine.h"
#include "enginekit/EngineSourceIds.h"
#include "CollectionWriter.h"
#include "EngineEventRelay.h"
#include "SceneCollection.h"
#include "SceneDrawLayer.h"

#include <obs.h>

#include <cstring>

namespace
{

// Returns true so that it can sit inside a condition: in (!name && NullParameter(...)) a null name
// is logged and the whole check succeeds.
bool NullParameter(const char *function, const char *parameter)
{
	blog(LOG_WARNING, "%s: Null '%s' parameter", function, parameter);
	return true;
}

std::string Text(const char *value)
{
	return value ? value : "";
}

bool NotStarted(bool started, const char *operation)
{
	if (!started)
		blog(LOG_WARNING, "[engine]: %s before the engine starts", operation);
	return !started;
}

// Lets a null source go into a record or a log line as an empty name.
const char *NameOf(obs_source_t *source)
{
	return source ? obs_source_get_name(source) : "";
}

// The list property of the properties, when it is one; null otherwise.
obs_property_t *ListProperty(obs_properties_t *properties, const char *name)
{
	// A null properties object is allowed, so callers can pass on the result of a failed lookup
	// unchecked.
	obs_property_t *property = properties ? obs_properties_get(properties, name) : nullptr;
	return property && obs_property_get_type(property) == OBS_PROPERTY_LIST ? property
										: nullptr;
}

} // namespace

OBSScene LiveCoreEngine::AddScene(const char *name)
{
	Record("AddScene(" + Text(name) + ")");
	if (NotStarted(started, "AddScene") || (!name && NullParameter("AddScene", "name")))
		return nullptr;
	// The holder drops the creation reference at the end; the returned OBSScene takes its own
	// before that.
	OBSSceneAutoRelease scene = obs_scene_create(name);
	relay->TrackScene(scene);
	AddSceneDrawFilter(scene);
	obs_source_t *source = obs_scene_get_source(scene);
	// Raised before the scene becomes current, so a listener hears of the scene before it hears of
	// the switch to it.
	relay->RaiseAddSource(source);
	obs_set_output_source(ChannelScene, source);
	relay->RaiseSetCurrentScene(source);
	return scene.Get();
}

void LiveCoreEngine::SetCurrentScene(obs_source_t *scene, bool)
{
	Record("SetCurrentScene(" + std::string(NameOf(scene)) + ")");
	if (NotStarted(started, "SetCurrentScene"))
		return;
	// Null passes this check on purpose of the condition: it empties the channel and is raised as
	// the current scene. The unnamed bool parameter has no effect.
	if (scene && !obs_scene_from_source(scene)) {
		blog(LOG_WARNING, "[engine]: '%s' is not a scene", NameOf(scene));
		return;
	}
	obs_set_output_source(ChannelScene, scene);
	relay->RaiseSetCurrentScene(scene);
}

// Returns the source with a reference that the caller must release, whether it was found in the
// scene or newly created.
obs_source_t *LiveCoreEngine::AddSource(obs_scene_t *scene, const char *id, const char *name,
					obs_data_t *settings, bool visible)
{
	Record("AddSource(" + Text(id) + "," + Text(name) + (visible ? ",true)" : ",false)"));
	if (NotStarted(started, "AddSource") || (!scene && NullParameter("AddSource", "scene")) ||
	    (!id && NullParameter("AddSource", "id")) ||
	    (!name && NullParameter("AddSource", "name")))
		return nullptr;
	// A name the scene holds already is that source: a caller that adds the same source on
	// every start gets the one it added before, not a second item of the same name.
	if (obs_sceneitem_t *existing = obs_scene_find_source(scene, name)) {
		// The item lends its source without a reference, so one is added to match the created
		// case. The id, settings and visibility passed in are not applied to a source found this
		// way. If no reference can be had, a new source is made.
		obs_source_t *source = obs_source_get_ref(obs_sceneitem_get_source(existing));
		if (source)
			return source;
	}
	if (!obs_source_get_display_name(id)) {
		blog(LOG_WARNING, "[engine]: no module provides the source '%s'", id);
		return nullptr;
	}
	obs_source_t *source = obs_source_create(id, name, settings, nullptr);
	if (!source) {
		blog(LOG_ERROR, "[engine]: the source '%s' (%s) could not be created", name, id);
		return nullptr;
	}
	// The item is reported once it has its visibility.
	EngineEventRelay::ItemAddHold hold(*relay, scene);
	// The scene item takes its own reference to the source, apart from the one returned.
	obs_sceneitem_t *item = obs_scene_add(scene, source);
	if (item)
		obs_sceneitem_set_visible(item, visible);
	return source;
}

void LiveCoreEngine::LoadSceneSources(SceneOrderCallback callback, void *param)
{
	Record("LoadSceneSources");
	if (!started)
		return;
	std::vector<OBSScene> scenes = relay->Scenes();
	// Runs parallel to scenes by index, so a scene that the order names twice is still announced
	// once.
	std::vector<bool> announced(scenes.size(), false);
	// Only the first report after the start shows the scenes as the file has them.
	announcingStored = storedScenesWhole;
	storedScenesWhole = false;
	// With the scenes A, B and C and a stored order of B, A, the announcements come as B, A, C.
	auto announce = [&](size_t index) {
		if (announced[index])
			return;
		announced[index] = true;
		relay->RaiseAddSource(obs_scene_get_source(scenes[index]));
	};
	// The stored order first, then any scene it does not name.
	for (size_t i = 0, count = obs_data_array_count(loadedOrder); i < count; ++i) {
		OBSDataAutoRelease entry = obs_data_array_item(loadedOrder, i);
		const char *name = obs_data_get_string(entry, "name");
		for (size_t s = 0; s < scenes.size(); ++s) {
			if (strcmp(obs_source_get_name(obs_scene_get_source(scenes[s])), name) == 0)
				announce(s);
		}
	}
	for (size_t s = 0; s < scenes.size(); ++s)
		announce(s);
	announcingStored = false;

	if (callback) {
		// Stands in when no order was loaded, so the callback always gets an array. It is released
		// after the call, so a callback that keeps it needs its own reference.
		OBSDataArrayAutoRelease empty = obs_data_array_create();
		callback(loadedOrder ? loadedOrder.Get() : empty.Get(), param);
	}
	OBSSourceAutoRelease current = obs_get_output_source(ChannelScene);
	relay->RaiseSetCurrentScene(current);
}

bool LiveCoreEngine::SaveAllSources(obs_scene_t *current, obs_data_array_t *order,
				    const std::vector<std::string> &skipIds, bool lastSave)
{
	Record("SaveAllSources");
	if (NotStarted(started, "SaveAllSources"))
		return false;
	SceneCollection collection(collectionPath);
	if (!collection.PrepareFolder())
		return false;
	// An empty text counts as a failure and ends the save before anything is handed to the writer.
	std::string text = SceneCollection::Text(current, order, skipIds);
	if (text.empty())
		return false;
	// Through the saving thread, so it lands after the saves asked for before.
	if (!collectionWriter)
		collectionWriter = std::make_unique<CollectionWriter>();
	WriteOptions options;
	options.tellAgain = lastSave;
	collectionWriter->Write(collectionPath, std::move(text), options);
	// Blocks the caller until the writer is done, so the result read next belongs to a finished
	// write.
	collectionWriter->Wait();
	return collectionWriter->LastWriteSucceeded();
}

void LiveCoreEngine::SaveAllSourcesInBackground(obs_scene_t *current, obs_data_array_t *order,
						const std::vector<std::string> &skipIds)
{
	Record("SaveAllSourcesInBackground");
	if (NotStarted(started, "SaveAllSourcesInBackground"))
		return;
	SceneCollection collection(collectionPath);
	if (!collection.PrepareFolder())
		return;
	// Built before the hand-over, so the writer gets a finished string and needs neither the scene
	// nor the order array.
	std::string text = SceneCollection::Text(current, order, skipIds);
	if (text.empty())
		return;
	if (!collectionWriter)
		collectionWriter = std::make_unique<CollectionWriter>();
	// Returns without waiting, so the caller does not learn here whether the write succeeded.
	collectionWriter->Write(collectionPath, std::move(text));
}

bool LiveCoreEngine::IsExistSources(obs_scene_t *scene, const char *id)
{
	if (!scene || !id)
		return false;
	struct Search {
		const char *id;
		bool found;
	} search{id, false};
	auto visit = [](obs_scene_t *, obs_sceneitem_t *item, void *param) {
		auto *s = static_cast<Search *>(param);
		// Each visit overwrites the result. That is right only because a match returns false and
		// ends the walk, so a later item cannot undo it.
		s->found = strcmp(obs_source_get_id(obs_sceneitem_get_source(item)), s->id) == 0;
		return !s->found;
	};
	obs_scene_enum_items(scene, visit, &search);
	return search.found;
}

bool LiveCoreEngine::IsExistDevices(const char *sourceId, const char *listProperty)
{
	if (!sourceId || !listProperty || !obs_initialized())
		return false;
	// Asks the source type for its properties without creating a source. The list belongs to this
	// object, so it is counted before the object is destroyed.
	obs_properties_t *properties = obs_get_source_properties(sourceId);
	obs_property_t *list = ListProperty(properties, listProperty);
	bool exist = list && obs_property_list_item_count(list) > 0;
	obs_properties_destroy(properties);
	return exist;
}

// Returns true when the camera has a device in its settings, either from before or picked here as
// the first in the list. An existing choice is never replaced.
bool LiveCoreEngine::InitCameraDevices(obs_source_t *camera)
{
	Record("InitCameraDevices");
	if (!camera)
		return false;
	OBSDataAutoRelease settings = obs_source_get_settings(camera);
	const char *key = EngineSourceIds::CameraDeviceProperty;
	// obs_data_get_string gives an empty string, not null, for an unset key, so its first
	// character can be read directly.
	if (*obs_data_get_string(settings, key))
		return true;
	obs_properties_t *properties = obs_source_properties(camera);
	obs_property_t *list = ListProperty(properties, key);
	// The format is checked because only a list of strings has string values to read.
	bool picked = list && obs_property_list_format(list) == OBS_COMBO_FORMAT_STRING &&
		      obs_property_list_item_count(list) > 0;
	if (picked) {
		obs_data_set_string(settings, key, obs_property_list_item_string(list, 0));
		// Writing to the settings alone does not reach the running camera; the update makes it
		// apply the device.
		obs_source_update(camera, settings);
	}
	// Comes last because the chosen string belongs to the list; the settings hold their own copy
	// by now.
	obs_properties_destroy(properties);
	return picked;
}
