/*
 * Checks that scenes, items and devices saved by the engine come back after it is closed and
 * started again, and that broken or partly unknown files still leave a usable scene. The usual
 * path is to start, change the scene through libobs, save, drop the local references, close, start
 * again and compare; other tests write the collection or profile by hand first. The engine is one
 * shared instance, so the fixture closes it after each test and a setting left in it reaches the
 * next one. The last tests watch the folder with inotify and kill a child process during its
 * saves, to show that the file is replaced whole.
 */
#include "enginekit/EngineSourceIds.h"
#include "enginekit/LiveCoreEngine.h"
#include "EngineTestSupport.h"
#include "LogCapture.h"
#include "ScopedXdgRoots.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <obs.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX leaves this declaration to the program. The kill test copies the list to build its child's
// environment.
extern char **environ;

namespace
{

// The initialiser registers the environment before main runs; GoogleTest owns it from then on.
const auto *const environment =
    ::testing::AddGlobalTestEnvironment(new EngineTestEnvironment(true));

// A copy of one item's values that holds no libobs reference, so a list taken before CloseEngine
// can still be compared after the next start.
struct ItemState {
	std::string name;
	bool visible;
	bool locked;
	obs_transform_info transform;
	obs_sceneitem_crop crop;
};

// Items are listed in scene order, so comparing two lists index by index also checks the stacking
// order.
std::vector<ItemState> ItemsOf(obs_scene_t *scene)
{
	std::vector<ItemState> items;
	auto visit = [](obs_scene_t *, obs_sceneitem_t *item, void *param) {
		ItemState state{obs_source_get_name(obs_sceneitem_get_source(item)),
				obs_sceneitem_visible(item),
				obs_sceneitem_locked(item),
				{},
				{}};
		obs_sceneitem_get_info(item, &state.transform);
		obs_sceneitem_get_crop(item, &state.crop);
		static_cast<std::vector<ItemState> *>(param)->push_back(state);
		return true;
	};
	obs_scene_enum_items(scene, visit, &items);
	return items;
}

void ExpectSameItems(const std::vector<ItemState> &saved, const std::vector<ItemState> &loaded)
{
	// Stops here when the counts differ, since the loop indexes both lists by the size of the
	// first.
	ASSERT_EQ(saved.size(), loaded.size());
	for (size_t i = 0; i < saved.size(); ++i) {
		SCOPED_TRACE(saved[i].name);
		const obs_transform_info &a = saved[i].transform;
		const obs_transform_info &b = loaded[i].transform;
		EXPECT_EQ(saved[i].name, loaded[i].name);
		EXPECT_EQ(saved[i].visible, loaded[i].visible);
		EXPECT_EQ(saved[i].locked, loaded[i].locked);
		EXPECT_FLOAT_EQ(a.pos.x, b.pos.x);
		EXPECT_FLOAT_EQ(a.pos.y, b.pos.y);
		EXPECT_FLOAT_EQ(a.rot, b.rot);
		EXPECT_FLOAT_EQ(a.scale.x, b.scale.x);
		EXPECT_FLOAT_EQ(a.scale.y, b.scale.y);
		EXPECT_EQ(a.alignment, b.alignment);
		EXPECT_EQ(a.bounds_type, b.bounds_type);
		EXPECT_EQ(a.bounds_alignment, b.bounds_alignment);
		EXPECT_FLOAT_EQ(a.bounds.x, b.bounds.x);
		EXPECT_FLOAT_EQ(a.bounds.y, b.bounds.y);
		// Left and bottom are the two crop sides that the round trip test sets to something other
		// than zero.
		EXPECT_EQ(saved[i].crop.left, loaded[i].crop.left);
		EXPECT_EQ(saved[i].crop.bottom, loaded[i].crop.bottom);
	}
}

std::vector<std::string> OrderNames(obs_data_array_t *order)
{
	std::vector<std::string> names;
	for (size_t i = 0; i < obs_data_array_count(order); ++i) {
		// Each array item comes with a reference of its own, released at the end of the turn; the
		// name is copied before that.
		OBSDataAutoRelease entry = obs_data_array_item(order, i);
		names.push_back(obs_data_get_string(entry, "name"));
	}
	return names;
}

// The returned OBSScene takes its own reference before the lookup's is released. It is null for an
// unknown name, and a caller that keeps one must clear it before closing the engine.
OBSScene SceneNamed(const char *name)
{
	OBSSourceAutoRelease source = obs_get_source_by_name(name);
	return obs_scene_from_source(source);
}

std::string CurrentSceneName()
{
	OBSSourceAutoRelease source = obs_get_output_source(ChannelScene);
	// An empty channel gives an empty string, because building a std::string from a null name is
	// undefined.
	return source ? obs_source_get_name(source) : "";
}

class EngineCollectionTest : public ::testing::Test
{
protected:
	void TearDown() override { engine->CloseEngine(); }

	bool Start(const std::string &room = "revaveruvoviz-12345")
	{
		return engine->InitEngine(&handler, TestStartParams("RevaVeruvoviz.ini", room));
	}

	// The returned item is borrowed: the scene keeps it and its source alive, and the caller must
	// not release it or use it after the scene is gone.
	obs_sceneitem_t *AddSolid(obs_scene_t *scene, const char *name, int color = 0xFF0000)
	{
		OBSDataAutoRelease settings = obs_data_create();
		obs_data_set_int(settings, "color", color);
		OBSSourceAutoRelease source =
		    engine->AddSource(scene, "korvo_test_solid", name, settings, true);
		return obs_scene_find_source(scene, name);
	}

	QString CollectionFile(const QString &room = "revaveruvoviz-12345") const
	{
		return roots.configFile("sources/" + room + ".json");
	}

	// Creates the folder first, because tests call this before the engine has ever run on this
	// root.
	void WriteCollection(const QByteArray &text)
	{
		QDir().mkpath(roots.configFile("sources"));
		QFile file(CollectionFile());
		ASSERT_TRUE(file.open(QIODevice::WriteOnly));
		file.write(text);
	}

	ScopedXdgRoots roots;
	RecordingHandler handler;
	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
};

// Receives the scene order through a C callback, so the function is static and finds its object
// through the void parameter.
struct OrderSeen {
	std::vector<std::string> names;
	// How many scenes had been announced when the order came.
	const RecordingHandler *handler = nullptr;
	size_t scenesBefore = 0;
	static void Callback(obs_data_array_t *order, void *param)
	{
		auto *seen = static_cast<OrderSeen *>(param);
		seen->names = OrderNames(order);
		if (seen->handler)
			seen->scenesBefore = seen->handler->Count("OnAddSource");
	}
};

TEST_F(EngineCollectionTest, ScenesAndItemsComeBackWithOrderVisibilityLockAndTransforms)
{
	ASSERT_TRUE(Start());
	OBSScene first = SceneNamed("Scene 1");
	obs_sceneitem_t *wide = AddSolid(first, "Wide");
	vec2 pos, scale, bounds;
	vec2_set(&pos, 10.0f, 20.0f);
	vec2_set(&scale, 2.0f, 0.5f);
	vec2_set(&bounds, 300.0f, 200.0f);
	obs_sceneitem_set_pos(wide, &pos);
	obs_sceneitem_set_rot(wide, 90.0f);
	obs_sceneitem_set_scale(wide, &scale);
	obs_sceneitem_t *boxed = AddSolid(first, "Boxed", 0x00FF00);
	obs_sceneitem_set_visible(boxed, false);
	obs_sceneitem_set_locked(boxed, true);
	obs_sceneitem_set_bounds_type(boxed, OBS_BOUNDS_SCALE_INNER);
	obs_sceneitem_set_bounds(boxed, &bounds);
	obs_sceneitem_set_alignment(boxed, OBS_ALIGN_RIGHT | OBS_ALIGN_BOTTOM);
	// The crop fields run left, top, right, bottom, so this cuts 4 pixels from the left and 6 from
	// the bottom.
	obs_sceneitem_crop crop{4, 0, 0, 6};
	obs_sceneitem_set_crop(boxed, &crop);
	AddSolid(first, "Top", 0x0000FF);
	OBSScene second = engine->AddScene("Scene 2");
	AddSolid(second, "Other");

	// The microphone sits on an output channel and not in a scene, so its device and mute state
	// need a check of their own.
	OBSSourceAutoRelease microphone = obs_get_output_source(ChannelMicrophone);
	OBSDataAutoRelease micSettings = obs_data_create();
	obs_data_set_string(micSettings, EngineSourceIds::AudioDeviceProperty, "second-mic");
	obs_source_update(microphone, micSettings);
	obs_source_set_muted(microphone, true);

	std::vector<ItemState> savedFirst = ItemsOf(first);
	std::vector<ItemState> savedSecond = ItemsOf(second);
	ASSERT_EQ(savedFirst.size(), 3u);
	// The second scene is made current and the order is the reverse of creation, so neither can
	// come back right by chance.
	EXPECT_TRUE(engine->SaveAllSources(second, SceneOrderOf({"Scene 2", "Scene 1"}), {}));
	// References still held here would keep the sources alive past the close. The lookup after it
	// proves they are gone, so what is compared later was really loaded from the file.
	first = nullptr;
	second = nullptr;
	microphone = nullptr;
	engine->CloseEngine();
	EXPECT_EQ(SceneNamed("Scene 1").Get(), nullptr);

	ASSERT_TRUE(Start());
	EXPECT_EQ(CurrentSceneName(), "Scene 2");
	// Forgets what the start itself announced, so the counts below belong to LoadSceneSources
	// alone.
	handler.Clear();
	OrderSeen seen;
	seen.handler = &handler;
	engine->LoadSceneSources(OrderSeen::Callback, &seen);
	EXPECT_EQ(seen.names, (std::vector<std::string>{"Scene 2", "Scene 1"}));
	// The window sorts rows it already has.
	EXPECT_EQ(seen.scenesBefore, 2u);
	EXPECT_EQ(handler.Count("OnAddSource"), 2u);
	EXPECT_EQ(handler.Count("OnSetCurrentScene"), 1u);
	EXPECT_EQ(handler.Count("OnAddSceneItem"), 0u);

	ExpectSameItems(savedFirst, ItemsOf(SceneNamed("Scene 1")));
	ExpectSameItems(savedSecond, ItemsOf(SceneNamed("Scene 2")));
	// Exactly one filter each: a load that brought back a stored filter and added a new one would
	// give 2.
	EXPECT_EQ(SceneDrawFilterCount(SceneNamed("Scene 1")), 1);
	EXPECT_EQ(SceneDrawFilterCount(SceneNamed("Scene 2")), 1);

	OBSSourceAutoRelease loadedMic = obs_get_output_source(ChannelMicrophone);
	ASSERT_NE(loadedMic.Get(), nullptr);
	EXPECT_STREQ(obs_source_get_name(loadedMic), "Mic/Aux");
	EXPECT_TRUE(obs_source_muted(loadedMic));
	OBSDataAutoRelease loadedSettings = obs_source_get_settings(loadedMic);
	EXPECT_STREQ(obs_data_get_string(loadedSettings, EngineSourceIds::AudioDeviceProperty),
		     "second-mic");
}

// A collection placed on one canvas and loaded on another (the output mode chose the other
// profile section's size): its items keep their places relative to the canvas. A file that
// does not say its canvas is taken as it is.
TEST_F(EngineCollectionTest, ItemsLoadedOnAnotherCanvasKeepTheirPlaceOnIt)
{
	// In the first step these are the values set, in the later ones the values expected. From
	// 1280x720 to 640x360 the factor is 0.5, so 320, 180 and scale 2 become 160, 90 and 1. In the
	// last step the canvas is again 640x360, but with no stored canvas nothing is scaled.
	struct Step {
		int mode;
		float x, y, scale;
	} steps[] = {
	    {OutputModeRecord, 320, 180, 2}, // placed on 1280x720
	    {OutputModeRTC, 160, 90, 1},     // loaded on 640x360, saved there
	    {OutputModeRecord, 320, 180, 2}, // and back
	    {OutputModeRTC, 320, 180, 2},    // the file does not say
	};
	for (const Step &step : steps) {
		SCOPED_TRACE(step.mode);
		// Chosen while the engine is closed, so the start that follows opens on this mode's
		// canvas.
		engine->ResetOutputMode(step.mode);
		ASSERT_TRUE(Start());
		OBSScene scene = SceneNamed("Scene 1");
		obs_sceneitem_t *item = obs_scene_find_source(scene, "Box");
		// Only the first step places the box. Later steps must find it in the collection saved by
		// the step before.
		if (!item) {
			item = AddSolid(scene, "Box");
			vec2 pos, scale;
			vec2_set(&pos, step.x, step.y);
			vec2_set(&scale, step.scale, step.scale);
			obs_sceneitem_set_pos(item, &pos);
			obs_sceneitem_set_scale(item, &scale);
		}
		ASSERT_NE(item, nullptr);
		vec2 pos, scale;
		obs_sceneitem_get_pos(item, &pos);
		obs_sceneitem_get_scale(item, &scale);
		EXPECT_NEAR(pos.x, step.x, 0.01);
		EXPECT_NEAR(pos.y, step.y, 0.01);
		EXPECT_NEAR(scale.x, step.scale, 0.001);
		EXPECT_NEAR(scale.y, step.scale, 0.001);
		EXPECT_TRUE(engine->SaveAllSources(scene, SceneOrderOf({"Scene 1"}), {}));
		scene = nullptr;
		engine->CloseEngine();
		// The loop takes its steps by reference, so the address tells which one this is.
		if (&step == &steps[2]) {
			// The next start reads a file of before the canvas was stored.
			QFile file(CollectionFile());
			ASSERT_TRUE(file.open(QIODevice::ReadOnly));
			QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
			file.close();
			// Without this check, removing a key that was never written would make the last step
			// prove nothing.
			ASSERT_TRUE(root.contains("canvas"));
			root.remove("canvas");
			WriteCollection(QJsonDocument(root).toJson());
		}
	}
	// The mode outlives the close in the shared engine, so the last step's mode is not left for
	// the tests that follow.
	engine->ResetOutputMode(OutputModeCDN);
}

TEST_F(EngineCollectionTest, SourcesOfSkippedIdsAreNotStoredAndTheirItemsGo)
{
	ASSERT_TRUE(Start());
	OBSScene scene = SceneNamed("Scene 1");
	AddSolid(scene, "Kept");
	OBSSourceAutoRelease camera =
	    engine->AddSource(scene, "korvo_test_camera", "Camera", nullptr, true);
	ASSERT_NE(camera.Get(), nullptr);
	// Drops the test's own reference, which would otherwise keep the camera alive beyond the
	// close.
	camera = nullptr;
	EXPECT_TRUE(engine->SaveAllSources(scene, SceneOrderOf({"Scene 1"}), {"korvo_test_camera"}));
	scene = nullptr;
	engine->CloseEngine();

	LogCapture log;
	ASSERT_TRUE(Start());
	std::vector<ItemState> items = ItemsOf(SceneNamed("Scene 1"));
	ASSERT_EQ(items.size(), 1u);
	EXPECT_EQ(items[0].name, "Kept");
	OBSSourceAutoRelease gone = obs_get_source_by_name("Camera");
	EXPECT_EQ(gone.Get(), nullptr);
	// Leaving out an id on request is not damage: no copy is set aside and the next load has
	// nothing to report as skipped.
	EXPECT_FALSE(QFile::exists(CollectionFile() + ".bad"));
	EXPECT_FALSE(log.Contains("skipped"));
}

TEST_F(EngineCollectionTest, AFileThatCannotBeReadIsKeptAsBadAndTheDefaultSceneStands)
{
	ASSERT_TRUE(Start());
	OBSScene scene = SceneNamed("Scene 1");
	for (int i = 0; i < 20; ++i)
		AddSolid(scene, ("Solid " + std::to_string(i)).c_str());
	ASSERT_TRUE(engine->SaveAllSources(scene, SceneOrderOf({"Scene 1"}), {}));
	scene = nullptr;
	engine->CloseEngine();
	QFile saved(CollectionFile());
	ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
	// The collection is one JSON object that closes with its last brace, so the first half of
	// these bytes can never parse. The last two cases below are valid JSON of the wrong shape.
	QByteArray whole = saved.readAll();
	saved.close();

	const struct {
		const char *what;
		QByteArray text;
	} cases[] = {{"empty", ""},
		     {"truncated", whole.left(whole.size() / 2)},
		     {"not JSON", "collection\x01\x02"},
		     {"sources not an array", R"({"sources": 5, "current_scene": "X"})"},
		     {"a JSON array", "[1, 2, 3]"}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		// Clears the copy of the case before, so this one's copy gets the plain .bad name that is
		// read below.
		QFile::remove(CollectionFile() + ".bad");
		WriteCollection(c.text);
		LogCapture log;
		ASSERT_TRUE(Start());
		EXPECT_TRUE(log.Contains("could not be read; it is kept as"));
		EXPECT_EQ(CurrentSceneName(), "Scene 1");
		EXPECT_TRUE(ItemsOf(SceneNamed("Scene 1")).empty());
		// The unreadable file was moved away, not copied, so its old name is free.
		EXPECT_FALSE(QFile::exists(CollectionFile()));
		QFile bad(CollectionFile() + ".bad");
		ASSERT_TRUE(bad.open(QIODevice::ReadOnly));
		EXPECT_EQ(bad.readAll(), c.text);
		engine->CloseEngine();
	}
}

// The entry without an id is reported by its position counted from zero, so the fourth one is
// source 3. A missing filter costs Red only that filter, while a missing source takes its scene
// item with it.
TEST_F(EngineCollectionTest, EntriesNoModuleProvidesAreSkippedOneLineEachAndTheFileKept)
{
	const QByteArray text = R"({
		"current_scene": "Main",
		"scene_order": [{"name": "Main"}],
		"sources": [
			{"id": "scene", "name": "Main", "settings": {"items": [
				{"name": "Red", "visible": true, "locked": true},
				{"name": "Ghost", "visible": true}]}},
			{"id": "korvo_test_solid", "name": "Red", "settings": {"color": 16711680},
			 "filters": [{"id": "no_such_filter", "name": "Blur", "settings": {}}]},
			{"id": "no_such_source", "name": "Ghost", "settings": {}},
			{"name": "Nameless kind"}
		]})";
	WriteCollection(text);
	LogCapture log;
	ASSERT_TRUE(Start());
	EXPECT_TRUE(log.Contains("skipped source 'Ghost': no module provides 'no_such_source'"));
	EXPECT_TRUE(
	    log.Contains("skipped filter 'Blur' of 'Red': no module provides 'no_such_filter'"));
	EXPECT_TRUE(log.Contains("skipped source 3 ('Nameless kind')"));
	EXPECT_EQ(CurrentSceneName(), "Main");
	std::vector<ItemState> items = ItemsOf(SceneNamed("Main"));
	ASSERT_EQ(items.size(), 1u);
	EXPECT_EQ(items[0].name, "Red");
	EXPECT_TRUE(items[0].locked);
	OBSSourceAutoRelease red = obs_get_source_by_name("Red");
	EXPECT_EQ(obs_source_filter_count(red), 0u);

	QFile bad(CollectionFile() + ".bad");
	ASSERT_TRUE(bad.open(QIODevice::ReadOnly));
	EXPECT_EQ(bad.readAll(), text);
	// The collection could be read in part, so it stays in place and .bad is a copy beside it.
	EXPECT_TRUE(QFile::exists(CollectionFile()));
}

TEST_F(EngineCollectionTest, RoomNamesStayInsideTheSourcesFolder)
{
	ASSERT_TRUE(Start("../../escape/me"));
	OBSScene scene = SceneNamed("Scene 1");
	ASSERT_TRUE(engine->SaveAllSources(scene, SceneOrderOf({"Scene 1"}), {}));
	// Each slash and the leading dot become underscores, which turns ../../escape/me into
	// _._.._escape_me, a plain file name that cannot climb out of the folder.
	EXPECT_TRUE(QFile::exists(CollectionFile("_._.._escape_me")));
	EXPECT_FALSE(QFile::exists(roots.configRoot() + "/escape"));
}

TEST_F(EngineCollectionTest, AProfileThatIsGarbageStartsWithDefaults)
{
	// The length of 9 is given because the text begins with a zero byte, where a plain C string
	// would end at once. The second profile is readable but its width is unusable.
	const QByteArray profiles[] = {QByteArray("\x00\xff\xfe[[[=\n\x01", 9),
				       "[SimpleOutput]\nOutputCX=9"};
	for (const QByteArray &text : profiles) {
		QFile file(roots.configFile("profiles/RevaVeruvoviz.ini"));
		QDir().mkpath(roots.configFile("profiles"));
		ASSERT_TRUE(file.open(QIODevice::WriteOnly));
		file.write(text);
		file.close();
		ASSERT_TRUE(Start());
		obs_video_info ovi = {};
		obs_get_video_info(&ovi);
		EXPECT_EQ(ovi.base_width, 1280u);
		EXPECT_EQ(ovi.base_height, 720u);
		engine->CloseEngine();
	}
}

// Each save writes a file of its own and renames it over the collection: the collection's
// name is never opened for writing, so a crash at any moment leaves the last whole file
// (the kill test below only finds that out when a kill happens to land mid-write).
TEST_F(EngineCollectionTest, SavesReplaceTheCollectionAndNeverWriteItInPlace)
{
	ASSERT_TRUE(Start("in-place"));
	OBSScene scene = SceneNamed("Scene 1");
	OBSDataArrayAutoRelease order = SceneOrderOf({"Scene 1"});
	const std::string file = CollectionFile("in-place").toStdString();
	const std::string folder = file.substr(0, file.find_last_of('/'));
	const std::string name = file.substr(file.find_last_of('/') + 1);
	ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
	// Non-blocking, so the read loop below ends when the queue is empty instead of waiting for
	// more events.
	const int watch = inotify_init1(IN_NONBLOCK);
	ASSERT_GE(watch, 0);
	// The watch is on the folder because a rename puts a new file under the name, and a watch on
	// the old file would not follow it. The folder must exist by now.
	ASSERT_GE(inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE |
								IN_MOVED_TO),
		  0);
	// The first save finds no collection, the next ones replace it.
	for (int i = 0; i < 3; ++i) {
		OBSSourceAutoRelease source = engine->AddSource(
		    scene, "korvo_test_solid", ("Solid " + std::to_string(i)).c_str(), nullptr, true);
		ASSERT_TRUE(engine->SaveAllSources(scene, order, {}));
	}

	int replaced = 0;
	std::vector<std::string> writes;
	// The kernel packs several events of varying length into one read. The buffer is aligned for
	// the event header, and each step skips the header plus its padded name.
	alignas(inotify_event) char buffer[64 * 1024];
	ssize_t length;
	while ((length = read(watch, buffer, sizeof(buffer))) > 0) {
		for (char *at = buffer; at < buffer + length;) {
			const auto *event = reinterpret_cast<const inotify_event *>(at);
			// Writes to the temporary file are expected; only events under the collection's own
			// name count.
			if (event->len && name == event->name) {
				if (event->mask & IN_MOVED_TO)
					++replaced;
				if (event->mask & (IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE))
					writes.push_back(std::to_string(event->mask));
			}
			at += sizeof(inotify_event) + event->len;
		}
	}
	close(watch);
	EXPECT_EQ(replaced, 3);
	EXPECT_TRUE(writes.empty()) << "the collection was written in place " << writes.size()
				    << " times";
	EXPECT_EQ(ItemsOf(SceneNamed("Scene 1")).size(), 3u);
}

// The child of KillDuringSavesLeavesALoadableCollection: saves in a loop, one byte to the
// parent after each save, until it is killed.
TEST_F(EngineCollectionTest, SaveLoopChild)
{
	// The variable both marks the process as the child and carries the number of the pipe's write
	// end, which stays open across the spawn.
	const char *fd = std::getenv("KORVO_SAVE_LOOP_FD");
	if (!fd)
		GTEST_SKIP() << "runs only as the child of the kill test";
	int pipe = std::atoi(fd);
	// The parent's configuration root, not this fixture's own.
	setenv("XDG_CONFIG_HOME", std::getenv("KORVO_SAVE_LOOP_ROOT"), 1);
	ASSERT_TRUE(Start("save-loop"));
	OBSScene scene = SceneNamed("Scene 1");
	// A later round finds the collection of the one before. The long notes make the
	// file large, so a kill often lands while it is being written.
	if (ItemsOf(scene).empty()) {
		// 200 solids with 4000 characters each make a file of over 800,000 bytes.
		const std::string note(4000, 'n');
		for (int i = 0; i < 200; ++i) {
			OBSDataAutoRelease settings = obs_data_create();
			obs_data_set_string(settings, "note", note.c_str());
			std::string name = "Solid " + std::to_string(i);
			OBSSourceAutoRelease source = engine->AddSource(
			    scene, "korvo_test_solid", name.c_str(), settings, true);
		}
	}
	OBSDataArrayAutoRelease order = SceneOrderOf({"Scene 1"});
	for (;;) {
		// The byte goes out only after the save has returned, so each byte the parent reads stands
		// for a finished save.
		engine->SaveAllSources(scene, order, {});
		char byte = 1;
		if (write(pipe, &byte, 1) != 1)
			break;
	}
}

TEST_F(EngineCollectionTest, KillDuringSavesLeavesALoadableCollection)
{
	const int rounds = 6;
	for (int round = 0; round < rounds; ++round) {
		SCOPED_TRACE(round);
		int fds[2];
		ASSERT_EQ(pipe(fds), 0);
		std::string fdText = "KORVO_SAVE_LOOP_FD=" + std::to_string(fds[1]);
		std::string rootText = "KORVO_SAVE_LOOP_ROOT=" + roots.configRoot().toStdString();
		std::vector<char *> env;
		// Only pointers are copied, so the two added strings must live until the spawn. The list
		// has to end with a null.
		for (char **entry = environ; *entry; ++entry)
			env.push_back(*entry);
		env.push_back(const_cast<char *>(fdText.c_str()));
		env.push_back(const_cast<char *>(rootText.c_str()));
		env.push_back(nullptr);
		char filter[] = "--gtest_filter=EngineCollectionTest.SaveLoopChild";
		// Names the running program itself, so the child is this same test binary, narrowed by the
		// filter to the save loop.
		char self[] = "/proc/self/exe";
		char *argv[] = {self, filter, nullptr};
		pid_t child = 0;
		ASSERT_EQ(posix_spawn(&child, self, nullptr, nullptr, argv, env.data()), 0);
		// With the parent's write end closed, a child that dies early ends the read below instead
		// of leaving it blocked.
		close(fds[1]);

		// Three whole saves give the length of one and the size of the file. Then the
		// kill lands at a different point of the next save in each round, or at once
		// when the file is seen rewritten in place.
		using Clock = std::chrono::steady_clock;
		Clock::time_point firstSave;
		int saves = 0;
		char byte;
		while (saves < 3 && read(fds[0], &byte, 1) == 1) {
			if (++saves == 1)
				firstSave = Clock::now();
		}
		ASSERT_EQ(saves, 3);
		// The clock starts after the first save and stops after the third, so the time covers two
		// saves.
		auto oneSave = (Clock::now() - firstSave) / 2;
		const std::string file = CollectionFile("save-loop").toStdString();
		struct stat info = {};
		ASSERT_EQ(stat(file.c_str(), &info), 0);
		const off_t wholeSize = info.st_size;
		// With six rounds the kill falls at 1/12 of a save in round 0, 3/12 in round 1 and so on
		// to 11/12 in round 5.
		auto killAt = Clock::now() + oneSave * (2 * round + 1) / (2 * rounds);
		while (Clock::now() < killAt) {
			// The child's scene no longer changes, so another size under this name means a file
			// caught half written.
			if (stat(file.c_str(), &info) == 0 && info.st_size != wholeSize)
				break;
		}
		kill(child, SIGKILL);
		int status = 0;
		// The child must be fully gone before this process opens the same collection.
		waitpid(child, &status, 0);
		close(fds[0]);
		// Confirms that the signal ended the child and that it had not already left by itself.
		EXPECT_TRUE(WIFSIGNALED(status));

		LogCapture log;
		ASSERT_TRUE(Start("save-loop"));
		EXPECT_FALSE(log.Contains("cannot be read"));
		// All 200 solids must be there: a shorter list would mean that a partly written file was
		// accepted.
		EXPECT_EQ(ItemsOf(SceneNamed("Scene 1")).size(), 200u);
		EXPECT_FALSE(QFile::exists(CollectionFile("save-loop") + ".bad"));
		engine->CloseEngine();
	}
}

} // namespace
