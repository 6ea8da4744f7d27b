#include "ScenePanelFixture.h"
#include "EngineTestSupport.h"
#include "SourceControlWidget.h"
#include "SourceListWidget.h"
#include "SourceRows.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>

#include "enginekit/LiveCoreEngine.h"

#include <set>

namespace
{

class ScenePanelSaveTest : public ScenePanelFixture
{
protected:
	const std::string room = "revaveruvoviz-saves";

	QByteArray CollectionBytes() const
	{
		QFile file(roots->configFile(QString::fromStdString("sources/" + room + ".json")));
		// A file that does not open fails the test without stopping it; the bytes are then empty
		// and Collection gives an empty object.
		EXPECT_TRUE(file.open(QIODevice::ReadOnly));
		return file.readAll();
	}
	QJsonObject Collection() const
	{
		return QJsonDocument::fromJson(CollectionBytes()).object();
	}
	std::set<std::string> StoredIds() const
	{
		std::set<std::string> ids;
		for (const QJsonValue &source : Collection()["sources"].toArray())
			ids.insert(source.toObject()["id"].toString().toStdString());
		return ids;
	}
};

TEST_F(ScenePanelSaveTest, TheSceneOrderSurvivesARestart)
{
	StartEngine(room);
	engine->AddScene("Maths");
	OBSScene music = engine->AddScene("Music");
	AddSolid(music, "Sheet");
	AddSolid(music, "Metronome");
	Drain();
	// Until here the rows are Scene 1, Maths, Music, so each of the three has to move.
	panel->SortScenesByNames(SceneOrderOf({"Music", "Scene 1", "Maths"}));
	EXPECT_EQ(SceneRowNames(), (std::vector<std::string>{"Music", "Scene 1", "Maths"}));
	// Sorting keeps the current scene.
	EXPECT_EQ(panel->GetCurrentScene(), music);
	panel->SaveProject();
	StopEngine();

	StartEngine(room);
	EXPECT_EQ(SceneRowNames(), (std::vector<std::string>{"Music", "Scene 1", "Maths"}));
	// Music was added last and so was current when saved; its new place makes it row 0.
	EXPECT_EQ(SceneList()->currentRow(), 0);
	// Each item listed once, in the scene's order.
	EXPECT_EQ(RowNames(), (std::vector<std::string>{"Metronome", "Sheet"}));
	EXPECT_EQ(RowNames(), TopFirstNames(CurrentScene()));
}

TEST_F(ScenePanelSaveTest, SortingByNamesSkipsNamesWithoutARow)
{
	StartEngine(room);
	engine->AddScene("B");
	engine->AddScene("C");
	Drain();
	// The rows start as Scene 1, B, C. Gone adds no row, and B, which the order does not name,
	// keeps row 1.
	panel->SortScenesByNames(SceneOrderOf({"C", "Gone", "Scene 1"}));
	EXPECT_EQ(SceneRowNames(), (std::vector<std::string>{"C", "B", "Scene 1"}));
	// Rows rebuilt by the sort are whole rows.
	for (int i = 0; i < SceneList()->count(); ++i)
		EXPECT_TRUE(SceneList()->itemWidget(SceneList()->item(i))) << i;
}

TEST_F(ScenePanelSaveTest, LiveSceneTwoSkipsItsThreeSourceIdsWhenSaving)
{
	const struct {
		int liveScene;
		std::set<std::string> skipped;
	} cases[] = {
	    {2, {"ffmpeg_source", "monitor_capture", "window_capture"}},
	    {0, {"monitor_capture"}},
	    {1, {"monitor_capture"}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.liveScene);
		SetLiveScene(c.liveScene);
		StartEngine(room);
		OBSScene scene = CurrentScene();
		AddSource(scene, "ffmpeg_source", "Clip");
		AddSource(scene, "monitor_capture", "Screen");
		AddSource(scene, "window_capture", "Window");
		AddSolid(scene, "Solid");
		Drain();
		panel->SaveProject();
		const std::set<std::string> stored = StoredIds();
		// Each id is checked both ways: under kind 2 window_capture must be absent, while under 0
		// and 1 it must be stored.
		for (const char *id :
		     {"ffmpeg_source", "monitor_capture", "window_capture", "korvo_test_solid"})
			EXPECT_EQ(stored.count(id) == 0, c.skipped.count(id) == 1) << id;
		StopEngine();
		// Without this the next case would load these sources and could pass or fail on leftovers.
		QFile::remove(
		    roots->configFile(QString::fromStdString("sources/" + room + ".json")));
	}
}

TEST_F(ScenePanelSaveTest, AStartWithoutAStoredCollectionSavesTheDefaultSceneOnce)
{
	StartEngine(room);
	EXPECT_EQ(window->saves, 1);
	EXPECT_EQ(Collection()["current_scene"].toString(), "Scene 1");
}

TEST_F(ScenePanelSaveTest, LoadingAStoredCollectionSavesNothingAndChangesOncePerTurn)
{
	StartEngine(room);
	for (const char *name : {"Two", "Three"}) {
		OBSScene scene = engine->AddScene(name);
		for (int i = 0; i < 5; ++i)
			AddSolid(scene, (std::string(name) + " item " + std::to_string(i)).c_str());
	}
	Drain();
	panel->SaveProject();
	StopEngine();

	// Kept to show that loading leaves the file the same byte for byte.
	const QByteArray stored = CollectionBytes();
	StartEngine(room);
	// Three scenes and ten items announced as the file holds them: no save.
	EXPECT_EQ(window->saves, 0);
	EXPECT_EQ(CollectionBytes(), stored);
	EXPECT_EQ(SceneRowNames(), (std::vector<std::string>{"Scene 1", "Two", "Three"}));
	EXPECT_EQ(RowNames(), TopFirstNames(CurrentScene()));
	EXPECT_EQ(panel->SourceCount(), 5);

	// Each further change is saved in its own turn.
	AddSolid(CurrentScene(), "Later");
	// Both additions fall in one turn before the drain, so they share a single save.
	AddSolid(CurrentScene(), "Later still");
	Drain();
	EXPECT_EQ(window->saves, 1);
	obs_sceneitem_remove(obs_scene_find_source(CurrentScene(), "Later"));
	Drain();
	EXPECT_EQ(window->saves, 2);
}

TEST_F(ScenePanelSaveTest, LoadingACollectionWithASkippedSourceSavesWhatWasRead)
{
	StartEngine(room);
	AddSolid(CurrentScene(), "Kept");
	Drain();
	panel->SaveProject();
	StopEngine();
	QJsonObject root = Collection();
	QJsonArray sources = root["sources"].toArray();
	sources.append(QJsonObject{{"id", "korvo_no_such_kind"}, {"name", "Gone"}});
	// toArray gave a copy, so the changed array has to be put back.
	root["sources"] = sources;
	QFile file(roots->configFile(QString::fromStdString("sources/" + room + ".json")));
	ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
	file.write(QJsonDocument(root).toJson());
	file.close();

	StartEngine(room);
	// The unknown kind is dropped at load, so the collection differs from the file and is saved
	// once.
	EXPECT_EQ(window->saves, 1);
	EXPECT_EQ(StoredIds().count("korvo_no_such_kind"), 0u);
	EXPECT_EQ(RowNames(), (std::vector<std::string>{"Kept"}));
}

TEST_F(ScenePanelSaveTest, ClosingTheEngineRemovesNoRowAndSavesNothing)
{
	StartEngine(room);
	OBSScene second = engine->AddScene("Second");
	AddSolid(second, "Kept");
	Drain();
	const int saves = window->saves;
	// Dropped first so that the test holds no scene reference while the engine closes.
	second = nullptr;
	// StopEngine would clear the lists and delete the window, so the engine is closed directly and
	// the rows stay readable.
	engine->CloseEngine();
	Drain();
	EXPECT_EQ(window->saves, saves);
	EXPECT_EQ(SceneRowNames(), (std::vector<std::string>{"Scene 1", "Second"}));
	EXPECT_EQ(RowNames(), (std::vector<std::string>{"Kept"}));
}

TEST_F(ScenePanelSaveTest, AStoredCollectionShowsTheCurrentScenesRowAndMakesOnlyTheRowsInView)
{
	StartEngine(room);
	OBSScene last;
	for (int s = 2; s <= 14; ++s)
		last = engine->AddScene(("Scene " + std::to_string(s)).c_str());
	Drain();
	ASSERT_EQ(panel->GetCurrentScene(), last);
	panel->SaveProject();
	last = nullptr;
	StopEngine();

	StartEngine(room);
	ASSERT_EQ(panel->SceneCount(), 14);
	QListWidgetItem *current = SceneList()->currentItem();
	ASSERT_TRUE(current);
	// Thirteen added scenes follow Scene 1; the last is row 13, counted from 0.
	EXPECT_EQ(SceneList()->row(current), 13);
	// The list scrolled to the current scene; the rows it scrolled past have no widget.
	const QRect view = SceneList()->viewport()->rect();
	EXPECT_TRUE(view.contains(SceneList()->visualItemRect(current)));
	EXPECT_TRUE(SceneList()->itemWidget(current));
	EXPECT_FALSE(SceneList()->itemWidget(SceneList()->item(0)));

	// Row 0 gets its widget once it comes into view; scrolling does not move the current row.
	SceneList()->scrollToTop();
	Drain();
	EXPECT_TRUE(SceneList()->itemWidget(SceneList()->item(0)));
	EXPECT_EQ(SceneList()->currentItem(), current);
}

} // namespace
