// The scene collection on a full disk and with damage: the saved collection stays, every
// damaged copy is kept, one bad value costs only itself, and the host is told.
#include "enginekit/EngineSourceIds.h"
#include "enginekit/LiveCoreEngine.h"
#include "EngineTestSupport.h"
#include "ScopedXdgRoots.h"
#include "SmallDisk.h"

#include <safefile/FileNotices.h>

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <obs.h>

#include <vector>

namespace
{

// Static initialisation runs this before main starts the tests. GoogleTest takes ownership of the
// environment and deletes it, so the variable exists only to make the call happen.
const auto *const environment =
    ::testing::AddGlobalTestEnvironment(new EngineTestEnvironment(true));

// A file that cannot be opened reads as "<missing>", so a comparison tells it apart from an empty
// file.
QByteArray Read(const QString &path)
{
	QFile file(path);
	return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The names come in the scene's own item order. The callback is a plain C function pointer and
// cannot capture, so the vector travels through the void parameter.
std::vector<std::string> ItemNames(const char *sceneName)
{
	OBSSourceAutoRelease source = obs_get_source_by_name(sceneName);
	std::vector<std::string> names;
	obs_scene_enum_items(
	    obs_scene_from_source(source),
	    [](obs_scene_t *, obs_sceneitem_t *item, void *param) {
		    static_cast<std::vector<std::string> *>(param)->push_back(
			obs_source_get_name(obs_sceneitem_get_source(item)));
		    return true;
	    },
	    &names);
	return names;
}

class CollectionSafetyTest : public ::testing::Test
{
protected:
	CollectionSafetyTest()
	{
		// The handler holds this fixture's address, so the destructor must take it out again
		// before told is destroyed.
		SetFileNoticeHandler([this](const FileNotice &notice) { told.push_back(notice); });
	}
	~CollectionSafetyTest() override { SetFileNoticeHandler({}); }
	// Runs before the fixture's members are destroyed, while the handler given to InitEngine still
	// exists.
	void TearDown() override { engine->CloseEngine(); }

	bool Start() { return engine->InitEngine(&handler, TestStartParams("RevaVeruvoviz.ini", room)); }

	void AddSolid(const std::string &name)
	{
		OBSSourceAutoRelease current = obs_get_output_source(ChannelScene);
		OBSDataAutoRelease settings = obs_data_create();
		obs_data_set_int(settings, "color", 0x3366CC);
		OBSSourceAutoRelease solid = engine->AddSource(
		    obs_scene_from_source(current), "korvo_test_solid", name.c_str(), settings, true);
	}

	bool Save()
	{
		OBSSourceAutoRelease current = obs_get_output_source(ChannelScene);
		return engine->SaveAllSources(obs_scene_from_source(current),
					      SceneOrderOf({"Scene 1"}), {});
	}

	QString Collection() const { return roots.configFile("sources/" + QString(room) + ".json"); }

	// A failed assertion here leaves only this helper, not the calling test. The file is closed
	// when the function returns, so a start that follows reads the whole text.
	void WriteCollection(const QByteArray &text)
	{
		QDir().mkpath(roots.configFile("sources"));
		QFile file(Collection());
		ASSERT_TRUE(file.open(QIODevice::WriteOnly));
		file.write(text);
	}

	const char *room = "revaveruvoviz-12345";
	ScopedXdgRoots roots;
	RecordingHandler handler;
	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
	std::vector<FileNotice> told;
};

// A collection of a few kilobytes, the size libobs's own save emptied on a full disk.
TEST_F(CollectionSafetyTest, AFullDiskKeepsTheSavedCollectionAndTellsTheHostOnce)
{
	// The small disk has to be in place before the engine starts, so that the collection is
	// written to it from the first save.
	SmallDisk disk(roots.configFile("sources"));
	if (!disk.Mounted())
		GTEST_SKIP() << disk.Problem().toStdString();
	ASSERT_TRUE(Start());
	AddSolid("Solid");
	ASSERT_TRUE(Save());
	const QByteArray saved = Read(Collection());
	// These bounds hold the test to the size it is about: a saved form that grows to 4096 bytes or
	// more fails here instead of quietly testing another case.
	ASSERT_GT(saved.size(), 2000);
	ASSERT_LT(saved.size(), 4096);

	ASSERT_TRUE(disk.Fill());
	AddSolid("Added on a full disk");
	EXPECT_FALSE(Save());
	AddSolid("Added again");
	EXPECT_FALSE(Save());
	EXPECT_EQ(Read(Collection()), saved);
	// Two saves failed, but one notice came: a repeated failure is not told again.
	ASSERT_EQ(told.size(), 1u);
	EXPECT_EQ(told[0].kind, FileNotice::Kind::SaveFailed);
	EXPECT_EQ(told[0].file, Collection().toStdString());

	// The restart reads the file from before the disk filled, so the two solids added later exist
	// only in the closed session and do not return.
	engine->CloseEngine();
	disk.Free();
	ASSERT_TRUE(Start());
	EXPECT_EQ(ItemNames("Scene 1"), std::vector<std::string>{"Solid"});
}

TEST_F(CollectionSafetyTest, TwoDamagedCollectionsInARowAreBothKept)
{
	const QByteArray damages[] = {"{\"sources\": [", "\x01\x02 not a collection"};
	for (const QByteArray &damage : damages) {
		WriteCollection(damage);
		ASSERT_TRUE(Start());
		EXPECT_EQ(ItemNames("Scene 1").size(), 0u);
		// Closing lets the next turn's start load the next damaged text.
		engine->CloseEngine();
	}
	// The second copy takes the next free name, .bad.2, instead of replacing the first.
	EXPECT_EQ(Read(Collection() + ".bad"), damages[0]);
	EXPECT_EQ(Read(Collection() + ".bad.2"), damages[1]);
	ASSERT_EQ(told.size(), 2u);
	EXPECT_EQ(told[0].kind, FileNotice::Kind::SetAside);
	EXPECT_EQ(told[0].aside, (Collection() + ".bad").toStdString());
	EXPECT_EQ(told[1].aside, (Collection() + ".bad.2").toStdString());
}

// Values the parser refuses (a number beyond the double range, NaN) lose only themselves:
// every source comes back, and the file as it was is kept beside.
TEST_F(CollectionSafetyTest, ABadValueCostsOnlyItself)
{
	// The largest double is about 1.8e308, so 1e400 does not fit, and NaN is not a JSON value. The
	// colours beside them are good: 16711680 is 0xFF0000.
	const QByteArray text = R"({
		"current_scene": "Main",
		"scene_order": [{"name": "Main"}],
		"sources": [
			{"id": "scene", "name": "Main", "settings": {"items": [
				{"name": "Red", "visible": true}, {"name": "Blue", "visible": true}]}},
			{"id": "korvo_test_solid", "name": "Red",
			 "settings": {"color": 16711680, "width": 1e400}},
			{"id": "korvo_test_solid", "name": "Blue",
			 "settings": {"color": 255, "height": NaN}}
		]})";
	WriteCollection(text);
	ASSERT_TRUE(Start());
	EXPECT_EQ(ItemNames("Main"), (std::vector<std::string>{"Red", "Blue"}));
	OBSSourceAutoRelease red = obs_get_source_by_name("Red");
	OBSDataAutoRelease settings = obs_source_get_settings(red);
	EXPECT_EQ(obs_data_get_int(settings, "color"), 16711680);
	// Asks whether the value is set at all, because reading it would give a default and hide that
	// it was dropped.
	EXPECT_FALSE(obs_data_has_user_value(settings, "width"));
	EXPECT_EQ(Read(Collection() + ".bad"), text);
	ASSERT_EQ(told.size(), 1u);
	EXPECT_EQ(told[0].kind, FileNotice::Kind::SetAside);
}

} // namespace
