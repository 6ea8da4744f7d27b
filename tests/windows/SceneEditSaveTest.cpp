// Edits of the scene reach the collection file soon after they are made, whoever makes them
// and whichever they are: an item moved, resized, cropped, hidden, shown, locked, unlocked
// or put on top; a source's settings (a text, a picture, a picture's opacity, a camera), a
// filter put on or taken off, its name and a volume.

#include "MainWindowTest.h"
#include "EventLoopWait.h"
#include "SourceOperations.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <enginekit/EngineSourceIds.h>
#include <enginekit/LiveCoreEngine.h>

#include <cstring>
#include <functional>

namespace
{

// Reads the file afresh on every call, so the test can poll it while the window is saving. A file
// that cannot be opened, or whose text does not parse at that moment, gives an empty object. The
// lookups below find nothing in it and return empty objects in turn, so a poll simply tries again.
QJsonObject ReadCollection(const QString &path)
{
	QFile file(path);
	if (!file.open(QIODevice::ReadOnly))
		return QJsonObject();
	return QJsonDocument::fromJson(file.readAll()).object();
}

// The entry of the source of that name, or an empty one.
QJsonObject StoredSource(const QJsonObject &collection, const QString &name)
{
	for (const QJsonValue source : collection.value("sources").toArray())
		if (source.toObject().value("name").toString() == name)
			return source.toObject();
	return QJsonObject();
}

// The scene item of that name, with its place among its scene's items from the bottom
// ("place"), or an empty one.
QJsonObject StoredItem(const QJsonObject &collection, const QString &name)
{
	// Scenes are stored among the sources, with their items inside their settings, so every source
	// is searched. One without an "items" array gives an empty array and is passed over. The first
	// match wins.
	for (const QJsonValue source : collection.value("sources").toArray()) {
		const QJsonArray items =
		    source.toObject().value("settings").toObject().value("items").toArray();
		for (int i = 0; i < items.size(); ++i) {
			QJsonObject found = items[i].toObject();
			if (found.value("name").toString() == name) {
				// The index goes into a copy of the entry, not into the collection. The lowest
				// item gets 0, so the top one of four gets 3.
				found.insert("place", i);
				return found;
			}
		}
	}
	return QJsonObject();
}

// The source's first filter of that kind, or an empty one.
QJsonObject StoredFilter(const QJsonObject &source, const char *filterId)
{
	for (const QJsonValue filter : source.value("filters").toArray())
		if (filter.toObject().value("id").toString() == filterId)
			return filter.toObject();
	return QJsonObject();
}

QJsonObject StoredSettings(const QJsonObject &collection, const QString &name)
{
	return StoredSource(collection, name).value("settings").toObject();
}

// The result holds its own reference, so the filter stays valid after the enumeration. It is null
// when the source has no filter of that kind.
OBSSource FirstFilter(obs_source_t *source, const char *filterId)
{
	OBSSource found;
	// The enumeration cannot be stopped early, so later matches are ignored once one is found.
	auto look = [&](obs_source_t *filter) {
		if (!found && std::strcmp(obs_source_get_id(filter), filterId) == 0)
			found = filter;
	};
	// libobs takes a plain function pointer, which a capturing lambda cannot become. The
	// captureless one passed here gets the real one through the param pointer.
	obs_source_enum_filters(
	    source,
	    [](obs_source_t *, obs_source_t *filter, void *param) {
		    (*static_cast<decltype(look) *>(param))(filter);
	    },
	    &look);
	return found;
}

// Only the keys written by the callback change: libobs merges the given data into the source's
// settings and leaves the others as they were.
void UpdateSetting(obs_source_t *source, const std::function<void(obs_data_t *)> &set)
{
	OBSDataAutoRelease settings = obs_data_create();
	set(settings);
	obs_source_update(source, settings);
}

} // namespace

// Makes a row of edits one after another on a single open window and waits for each to show up in
// the collection file. The table pairs every edit with a check that reads the parsed file, never
// the live objects, so only what was really written counts.
TEST_F(MainWindowTest, EditsOfTheSceneAreSavedSoonAfterTheyAreMade)
{
	OpenWindow();
	window->AddSourceById("text_gdiplus");
	window->AddSourceById("text_gdiplus");
	// Two pictures of one size: changing the file changes nothing of the item's place.
	QImage blue(64, 48, QImage::Format_RGB32), green(64, 48, QImage::Format_RGB32);
	blue.fill(QColor(40, 60, 220));
	green.fill(QColor(40, 200, 60));
	const QString bluePath = files.filePath("blue.png"),
		      greenPath = files.filePath("green.png");
	ASSERT_TRUE(blue.save(bluePath) && green.save(greenPath));
	window->Sources()->AddImage(bluePath);
	AddTestCamera();
	// Two texts, the picture and the camera.
	ASSERT_EQ(SourceCount(), 4);

	auto itemOfKind = [&](const char *id) {
		for (const QString &name : ItemNames()) {
			OBSSceneItem item = Item(name.toUtf8().constData());
			if (std::strcmp(obs_source_get_id(obs_sceneitem_get_source(item)), id) == 0)
				return item;
		}
		// A null item makes the assertion on the picture and the camera fail before either is
		// used.
		return OBSSceneItem();
	};
	// The text lowest in the list: the first one added.
	const QString name = ItemNames().last();
	OBSSceneItem item = Item(name.toUtf8().constData());
	ASSERT_TRUE(item);
	// This pointer is borrowed, without a reference of its own: the scene item keeps the source
	// alive.
	obs_source_t *text = obs_sceneitem_get_source(item);
	const OBSSceneItem pictureItem = itemOfKind(EngineSourceIds::Image);
	const OBSSceneItem cameraItem = itemOfKind(EngineSourceIds::Camera);
	ASSERT_TRUE(pictureItem && cameraItem);
	obs_source_t *picture = obs_sceneitem_get_source(pictureItem);
	obs_source_t *camera = obs_sceneitem_get_source(cameraItem);
	const QString pictureName = obs_source_get_name(picture);
	const QString cameraName = obs_source_get_name(camera);
	// The picture already carries this filter once it is added; the opacity edit changes its
	// setting and does not put a new one on.
	const OBSSource opacity = FirstFilter(picture, EngineSourceIds::ColorFilter);
	ASSERT_TRUE(opacity);
	OBSSourceAutoRelease microphone = obs_get_output_source(ChannelMicrophone);
	ASSERT_TRUE(microphone);
	// Lives outside the table because one edit fills it and the next one takes that same filter
	// off.
	OBSSourceAutoRelease chromaKey;
	// Places count from 0, so with four items the top one is 3.
	const int top = SourceCount() - 1;
	auto stored = [&] { return ReadCollection(CollectionPath()); };
	// The first save has to be on file before the edits start, so that their checks compare
	// against a stored item.
	ASSERT_TRUE(
	    ProcessEventsUntil([&] { return !StoredItem(stored(), name).isEmpty(); }, 5000));

	struct Edit {
		const char *what;
		std::function<void()> make;
		std::function<bool(const QJsonObject &)> saved;
	} edits[] = {
	    {"moved",
	     [&] {
		     vec2 position;
		     vec2_set(&position, 211.0f, 97.0f);
		     obs_sceneitem_set_pos(item, &position);
	     },
	     [&](const QJsonObject &c) {
		     const QJsonObject pos = StoredItem(c, name).value("pos").toObject();
		     // Exact comparison works here and for the scale and volume: 211, 97, 0.25 and 0.5 are
		     // all exact as floats, so they come back from the file unchanged.
		     return pos.value("x").toDouble() == 211 && pos.value("y").toDouble() == 97;
	     }},
	    {"resized",
	     [&] {
		     vec2 scale;
		     vec2_set(&scale, 0.25f, 0.5f);
		     obs_sceneitem_set_scale(item, &scale);
	     },
	     [&](const QJsonObject &c) {
		     return StoredItem(c, name).value("scale").toObject().value("x").toDouble() ==
			    0.25;
	     }},
	    {"cropped",
	     [&] {
		     // The order is left, top, right, bottom, so the 5 is the top crop looked for below.
		     obs_sceneitem_crop crop = {3, 5, 0, 0};
		     obs_sceneitem_set_crop(item, &crop);
	     },
	     [&](const QJsonObject &c) {
		     return StoredItem(c, name).value("crop_top").toInt() == 5;
	     }},
	    {"hidden", [&] { obs_sceneitem_set_visible(item, false); },
	     [&](const QJsonObject &c) {
		     // The default is the state before the edit, here and in the next three checks, so a
		     // missing item or key never passes for a saved edit.
		     return !StoredItem(c, name).value("visible").toBool(true);
	     }},
	    {"shown again", [&] { obs_sceneitem_set_visible(item, true); },
	     [&](const QJsonObject &c) {
		     return StoredItem(c, name).value("visible").toBool(false);
	     }},
	    {"locked", [&] { obs_sceneitem_set_locked(item, true); },
	     [&](const QJsonObject &c) {
		     return StoredItem(c, name).value("locked").toBool(false);
	     }},
	    {"unlocked", [&] { obs_sceneitem_set_locked(item, false); },
	     [&](const QJsonObject &c) {
		     return !StoredItem(c, name).value("locked").toBool(true);
	     }},
	    {"put on top", [&] { obs_sceneitem_set_order(item, OBS_ORDER_MOVE_TOP); },
	     [&](const QJsonObject &c) {
		     // A missing item reads as place 0, which is not the top.
		     return StoredItem(c, name).value("place").toInt() == top;
	     }},
	    {"its text changed",
	     [&] {
		     UpdateSetting(text, [](obs_data_t *s) {
			     obs_data_set_string(s, "text", "Edited by hand");
		     });
	     },
	     [&](const QJsonObject &c) {
		     return StoredSettings(c, name).value("text").toString() == "Edited by hand";
	     }},
	    {"another picture",
	     [&] {
		     UpdateSetting(picture, [&](obs_data_t *s) {
			     obs_data_set_string(s, "file", greenPath.toUtf8().constData());
		     });
	     },
	     [&](const QJsonObject &c) {
		     return StoredSettings(c, pictureName).value("file").toString() == greenPath;
	     }},
	    {"the picture's opacity",
	     [&] {
		     UpdateSetting(opacity,
				   [](obs_data_t *s) { obs_data_set_int(s, "opacity", 40); });
	     },
	     [&](const QJsonObject &c) {
		     return StoredFilter(StoredSource(c, pictureName), EngineSourceIds::ColorFilter)
				.value("settings")
				.toObject()
				.value("opacity")
				.toInt() == 40;
	     }},
	    {"the camera's frame rate",
	     [&] {
		     UpdateSetting(camera, [](obs_data_t *s) {
			     obs_data_set_int(s, "frame_interval", 666666);
		     });
	     },
	     [&](const QJsonObject &c) {
		     return StoredSettings(c, cameraName).value("frame_interval").toInt() == 666666;
	     }},
	    {"a chroma key put on the camera",
	     [&] {
		     chromaKey = LiveCoreEngine::GetEngine()->AddSourceFilter(
			 camera, EngineSourceIds::ChromaKeyFilter, nullptr, false);
	     },
	     [&](const QJsonObject &c) {
		     return !StoredFilter(StoredSource(c, cameraName),
					  EngineSourceIds::ChromaKeyFilter)
				 .isEmpty();
	     }},
	    {"the chroma key taken off",
	     [&] { LiveCoreEngine::GetEngine()->RemoveSourceFilter(camera, chromaKey); },
	     [&](const QJsonObject &c) {
		     // The camera's own entry must be there too: an unreadable file also shows no chroma
		     // key.
		     return !StoredSource(c, cameraName).isEmpty() &&
			    StoredFilter(StoredSource(c, cameraName),
					 EngineSourceIds::ChromaKeyFilter)
				.isEmpty();
	     }},
	    {"the microphone's volume", [&] { obs_source_set_volume(microphone, 0.5f); },
	     [](const QJsonObject &c) {
		     // The microphone has its own key at the top of the collection and is not looked up
		     // among the sources.
		     return c.value("microphone").toObject().value("volume").toDouble() == 0.5;
	     }},
	    {"renamed", [&] { obs_source_set_name(text, "Renamed by hand"); },
	     [&](const QJsonObject &c) {
		     // The source entry and the scene item must both carry the new name. This edit stays
		     // last because the checks before it find the text by its old one.
		     return !StoredSource(c, "Renamed by hand").isEmpty() &&
			    !StoredItem(c, "Renamed by hand").isEmpty() &&
			    StoredSource(c, name).isEmpty();
	     }},
	};
	for (const Edit &edit : edits) {
		SCOPED_TRACE(edit.what);
		// Shows that the file does not hold the edit yet, so a later match comes from the edit
		// itself. It also ties the order of the table: "shown again" needs "hidden" saved before
		// it, and "unlocked" needs "locked".
		ASSERT_FALSE(edit.saved(stored()));
		edit.make();
		// An edit that is not saved within 3 seconds is reported, and the loop goes on with the
		// next one.
		EXPECT_TRUE(ProcessEventsUntil([&] { return edit.saved(stored()); }, 3000));
	}
}
