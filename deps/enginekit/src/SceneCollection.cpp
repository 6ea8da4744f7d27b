/*
 * Reads a room's scene collection from JSON into live libobs sources and scenes, and writes the
 * live state back. Load mends the text, filters out entries that cannot be created, and only then
 * lets libobs create the rest, so one bad entry does not cost the others. Text gathers scenes,
 * inputs, audio channels and canvas size from libobs, and Save puts that text on disk. The desktop
 * audio and microphone are stored under keys of their own, apart from the "sources" array. Load's
 * whole flag tells the caller whether anything was lost on the way in.
 */
#include "SceneCollection.h"
#include "enginekit/EngineHelpers.h"
#include "enginekit/EngineInitParams.h"
#include "enginekit/EnginePaths.h"
#include "enginekit/EngineSourceIds.h"
#include "enginekit/LiveCoreEngine.h"

#include <safefile/SafeWrite.h>
#include <safefile/SetAside.h>
#include <safefile/TextRepair.h>
#include <util/platform.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

namespace
{

// A file name made of the letters, digits, '-', '_' and '.' of the text, never leaving
// its folder.
std::string SafeFileName(const std::string &text)
{
	// Works byte by byte, so "Room 1/a" becomes "Room_1_a" and a character of three UTF-8 bytes
	// becomes three underscores. Replacing a leading dot as well turns "../x" into "_._x".
	std::string name;
	for (char c : text) {
		bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
			     (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
		name += plain ? c : '_';
	}
	if (!name.empty() && name[0] == '.')
		name[0] = '_';
	return name;
}

const char *EntryId(obs_data_t *entry)
{
	// The versioned id names the exact variant of a source type; entries stored without one fall
	// back to the plain id. obs_data_get_string gives an empty text, not null, for a missing key.
	const char *id = obs_data_get_string(entry, "versioned_id");
	return *id ? id : obs_data_get_string(entry, "id");
}

bool KnownSourceId(const char *id)
{
	// libobs returns null here for a type that no loaded module registered, so modules must be
	// loaded before a collection is read.
	return obs_source_get_display_name(id) != nullptr;
}

bool IsSceneEntry(obs_data_t *entry)
{
	const char *id = obs_data_get_string(entry, "id");
	return strcmp(id, "scene") == 0 || strcmp(id, "group") == 0;
}

// Drops the filters of the source that no module provides; returns how many.
size_t DropUnknownFilters(obs_data_t *entry, const char *sourceName)
{
	OBSDataArrayAutoRelease filters = obs_data_get_array(entry, "filters");
	if (!filters)
		return 0;
	OBSDataArrayAutoRelease kept = obs_data_array_create();
	size_t dropped = 0;
	for (size_t i = 0, count = obs_data_array_count(filters); i < count; ++i) {
		OBSDataAutoRelease filter = obs_data_array_item(filters, i);
		const char *id = EntryId(filter);
		if (!KnownSourceId(id)) {
			blog(LOG_WARNING,
			     "[engine]: skipped filter '%s' of '%s': no module provides '%s'",
			     obs_data_get_string(filter, "name"), sourceName, id);
			++dropped;
			continue;
		}
		obs_data_array_push_back(kept, filter);
	}
	if (dropped)
		obs_data_set_array(entry, "filters", kept);
	return dropped;
}

// Items of sources that are not in the collection (their ids are not stored, or they were
// skipped) are left out of the scene.
void DropItemsWithoutSource(obs_data_t *entry, const std::set<std::string> &names)
{
	OBSDataAutoRelease settings = obs_data_get_obj(entry, "settings");
	OBSDataArrayAutoRelease items = settings ? obs_data_get_array(settings, "items") : nullptr;
	if (!items)
		return;
	// The kept items hold their own references, so the original array stays untouched until it is
	// known that something has to go. With 5 items and 5 kept, the scene is left exactly as it
	// was.
	std::vector<OBSDataAutoRelease> kept;
	size_t count = obs_data_array_count(items);
	for (size_t i = 0; i < count; ++i) {
		OBSDataAutoRelease item = obs_data_array_item(items, i);
		if (names.count(obs_data_get_string(item, "name")))
			kept.push_back(std::move(item));
	}
	if (kept.size() == count)
		return;
	OBSDataArrayAutoRelease keptArray = obs_data_array_create();
	for (const OBSDataAutoRelease &item : kept)
		obs_data_array_push_back(keptArray, item);
	obs_data_set_array(settings, "items", keptArray);
}

// The entries that can be created, in their order; counts those skipped, one log line each.
OBSDataArrayAutoRelease CreatableEntries(obs_data_array_t *sources, size_t &skipped)
{
	OBSDataArrayAutoRelease accepted = obs_data_array_create();
	std::set<std::string> names;
	for (size_t i = 0, count = obs_data_array_count(sources); i < count; ++i) {
		OBSDataAutoRelease entry = obs_data_array_item(sources, i);
		const char *name = obs_data_get_string(entry, "name");
		const char *id = EntryId(entry);
		// The first entry of a name wins. Names are recorded only on acceptance, so an entry
		// skipped for its missing module does not block a later one with the same name.
		if (!*name || !*id || names.count(name)) {
			blog(LOG_WARNING,
			     "[engine]: skipped source %zu ('%s'): no id, no name or a "
			     "name given twice",
			     i, name);
			++skipped;
			continue;
		}
		if (!KnownSourceId(id)) {
			blog(LOG_WARNING, "[engine]: skipped source '%s': no module provides '%s'",
			     name, id);
			++skipped;
			continue;
		}
		// Dropped filters count as skipped too: a source that loses two of them is still accepted
		// but adds 2, which makes Load keep a copy of the file.
		skipped += DropUnknownFilters(entry, name);
		names.insert(name);
		obs_data_array_push_back(accepted, entry);
	}
	// This needs a second pass because a scene can come before the sources it shows; only now does
	// names hold every accepted entry.
	for (size_t i = 0, count = obs_data_array_count(accepted); i < count; ++i) {
		OBSDataAutoRelease entry = obs_data_array_item(accepted, i);
		if (IsSceneEntry(entry))
			DropItemsWithoutSource(entry, names);
	}
	return accepted;
}

OBSDataArrayAutoRelease OrderOfScenes(const std::vector<OBSScene> &scenes)
{
	OBSDataArrayAutoRelease order = obs_data_array_create();
	for (const OBSScene &scene : scenes) {
		OBSDataAutoRelease entry = obs_data_create();
		obs_data_set_string(entry, "name",
				    obs_source_get_name(obs_scene_get_source(scene)));
		obs_data_array_push_back(order, entry);
	}
	return order;
}

// Passed through the libobs enumerations; its pointers are borrowed and must outlive them.
struct SaveContext {
	obs_data_array_t *sources;
	const std::vector<std::string> *skipIds;
	obs_source_t *channels[3];
};

bool SaveSource(void *param, obs_source_t *source)
{
	auto *context = static_cast<SaveContext *>(param);
	// Returning true moves the enumeration on to the next source, so each skip here leaves out
	// just this one; false would end the walk.
	if (obs_source_removed(source))
		return true;
	// Sources on the three channels stay out of the array: Text stores the two audio ones
	// separately, and the speech text is not stored at all.
	for (obs_source_t *channel : context->channels) {
		if (channel == source)
			return true;
	}
	const char *id = obs_source_get_id(source);
	if (std::find(context->skipIds->begin(), context->skipIds->end(), id) !=
	    context->skipIds->end())
		return true;
	OBSDataAutoRelease data = obs_save_source(source);
	obs_data_array_push_back(context->sources, data);
	return true;
}

// The speech filter belongs to the room that adds it, not to the stored microphone.
void DropSpeechFilter(obs_data_t *entry)
{
	OBSDataArrayAutoRelease filters = obs_data_get_array(entry, "filters");
	if (!filters)
		return;
	OBSDataArrayAutoRelease kept = obs_data_array_create();
	for (size_t i = 0, count = obs_data_array_count(filters); i < count; ++i) {
		OBSDataAutoRelease filter = obs_data_array_item(filters, i);
		if (strcmp(EntryId(filter), EngineSourceIds::SpeechRecognitionFilter) != 0)
			obs_data_array_push_back(kept, filter);
	}
	obs_data_set_array(entry, "filters", kept);
}

void SaveChannel(obs_data_t *root, const char *key, obs_source_t *source)
{
	if (!source)
		return;
	OBSDataAutoRelease data = obs_save_source(source);
	// Works on the saved data only, so the live microphone keeps its speech filter while the room
	// is running.
	DropSpeechFilter(data);
	obs_data_set_obj(root, key, data);
}

} // namespace

std::string SceneCollection::PathFor(const EngineInitParams &params)
{
	std::string name =
	    params.roomName.empty() ? GetPathName(params.profileName, false) : params.roomName;
	std::string relative = "korvolive-studio/sources/" + SafeFileName(name) + ".json";
	char path[512];
	if (GetConfigPath(path, sizeof(path), relative.c_str()) <= 0)
		return {};
	return path;
}

SceneCollection::Content SceneCollection::Load() const
{
	Content content;
	std::string text;
	int code = 0;
	if (path.empty())
		return content;
	// A missing file (ENOENT) is the normal first start of a room, so it gives empty content
	// without a warning.
	if (!ReadWholeFile(path, text, &code)) {
		// A folder, or a file that cannot be read: kept aside like a damaged one.
		if (code != ENOENT) {
			blog(LOG_WARNING, "[engine]: the scene collection '%s' cannot be read",
			     path.c_str());
			MoveFileAside(path);
		}
		return content;
	}

	// A value the parser refuses costs only itself, not the whole file.
	std::string readable = text;
	// Mending changes only the copy; text keeps the original bytes for CopyFileAside below.
	const size_t badValues = MendJsonNumbers(readable);
	OBSDataAutoRelease root =
	    readable.empty() ? nullptr : obs_data_create_from_json(readable.c_str());
	OBSDataArrayAutoRelease sources = root ? obs_data_get_array(root, "sources") : nullptr;
	if (!sources) {
		blog(LOG_WARNING, "[engine]: the scene collection '%s' cannot be read",
		     path.c_str());
		MoveFileAside(path);
		return content;
	}
	if (badValues > 0)
		blog(LOG_WARNING, "[engine]: %zu values of the scene collection '%s' cannot be read",
		     badValues, path.c_str());

	size_t skipped = 0;
	OBSDataArrayAutoRelease entries = CreatableEntries(sources, skipped);
	// The file as it was stays beside: the next save stores only what was read.
	if (skipped > 0 || badValues > 0)
		CopyFileAside(path, text);

	// obs_load_sources calls this for each source it created; for anything that is not a scene,
	// obs_scene_from_source gives null. OBSScene takes a reference of its own, which keeps the
	// scene alive once libobs drops the loading references.
	auto keepScene = [](void *param, obs_source_t *source) {
		if (obs_scene_t *scene = obs_scene_from_source(source))
			static_cast<std::vector<OBSScene> *>(param)->emplace_back(scene);
	};
	obs_load_sources(entries, keepScene, &content.scenes);

	OBSDataArrayAutoRelease order = obs_data_get_array(root, "scene_order");
	// content.order takes its own reference before the temporary array is released at the end of
	// this statement.
	content.order = order ? order.Get() : OrderOfScenes(content.scenes).Get();
	content.currentScene = obs_data_get_string(root, "current_scene");
	OBSDataAutoRelease desktopAudio = obs_data_get_obj(root, "desktop_audio");
	OBSDataAutoRelease microphone = obs_data_get_obj(root, "microphone");
	content.desktopAudio = desktopAudio.Get();
	content.microphone = microphone.Get();
	OBSDataAutoRelease canvas = obs_data_get_obj(root, "canvas");
	const long long width = canvas ? obs_data_get_int(canvas, "width") : 0;
	const long long height = canvas ? obs_data_get_int(canvas, "height") : 0;
	// Checked as 64-bit values before the narrowing casts: 1920 x 1080 passes, while 4294969216
	// (2^32 + 1920) is refused instead of wrapping to 1920. A refused size leaves both fields at
	// 0.
	if (width > 0 && height > 0 && width <= 16384 && height <= 16384) {
		content.canvasWidth = uint32_t(width);
		content.canvasHeight = uint32_t(height);
	}
	// A file without scenes does not count as whole either, even when nothing in it was skipped.
	content.whole = skipped == 0 && badValues == 0 && !content.scenes.empty();
	return content;
}

std::string SceneCollection::Text(obs_scene_t *current, obs_data_array_t *order,
				  const std::vector<std::string> &skipIds)
{
	OBSDataAutoRelease root = obs_data_create();
	obs_data_set_string(root, "current_scene",
			    current ? obs_source_get_name(obs_scene_get_source(current)) : "");
	if (order) {
		obs_data_set_array(root, "scene_order", order);
	} else {
		OBSDataArrayAutoRelease empty = obs_data_array_create();
		obs_data_set_array(root, "scene_order", empty);
	}

	// Each call returns a new reference or null for an empty channel. They are held to the end of
	// the function because context.channels only borrows them.
	OBSSourceAutoRelease desktopAudio = obs_get_output_source(ChannelDesktopAudio);
	OBSSourceAutoRelease microphone = obs_get_output_source(ChannelMicrophone);
	OBSSourceAutoRelease speechText = obs_get_output_source(ChannelSpeechText);
	OBSDataArrayAutoRelease sources = obs_data_array_create();
	SaveContext context{sources, &skipIds, {desktopAudio, microphone, speechText}};
	// Scenes and inputs are enumerated separately by libobs; obs_enum_sources does not report
	// scenes. Scenes therefore land ahead of the sources they show, an order CreatableEntries
	// copes with.
	obs_enum_scenes(SaveSource, &context);
	obs_enum_sources(SaveSource, &context);
	obs_data_set_array(root, "sources", sources);
	SaveChannel(root, "desktop_audio", desktopAudio);
	SaveChannel(root, "microphone", microphone);
	obs_video_info video = {};
	if (obs_get_video_info(&video)) {
		OBSDataAutoRelease canvas = obs_data_create();
		obs_data_set_int(canvas, "width", video.base_width);
		obs_data_set_int(canvas, "height", video.base_height);
		obs_data_set_obj(root, "canvas", canvas);
	}
	// The JSON text belongs to root, so it is copied into the returned string before root is
	// released.
	const char *json = obs_data_get_json(root);
	return json ? json : std::string();
}

bool SceneCollection::PrepareFolder() const
{
	if (path.empty())
		return false;
	std::string folder = path.substr(0, path.find_last_of('/'));
	// The result is not looked at: true from this method means only that there is a path, and Save
	// learns about a problem from the write itself.
	os_mkdirs(folder.c_str());
	return true;
}

bool SceneCollection::Save(obs_scene_t *current, obs_data_array_t *order,
			   const std::vector<std::string> &skipIds) const
{
	if (!PrepareFolder())
		return false;
	// Replaces the collection only with a complete file; a failure keeps the old one and
	// tells the host.
	const std::string json = Text(current, order, skipIds);
	if (json.empty() || !WriteFileSafely(path, json)) {
		blog(LOG_ERROR, "[engine]: the scene collection '%s' could not be saved",
		     path.c_str());
		return false;
	}
	return true;
}
