#include "ScenePanelFixture.h"
#include "BasicMsgBox.h"
#include "SourceControlWidget.h"
#include "SourceItemWidget.h"
#include "SourceListWidget.h"
#include "SourceRows.h"
#include "WidgetTestHelpers.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include "enginekit/LiveCoreEngine.h"
#include "enginekit/testing/EngineProbe.h"

#include <thread>

namespace
{

class ScenePanelTest : public ScenePanelFixture
{
protected:
	QStackedWidget *SourcePages() const
	{
		return panel->findChild<QStackedWidget *>("sourceWidget");
	}
	bool OnlySelected(obs_scene_t *scene, obs_sceneitem_t *wanted) const
	{
		for (const OBSSceneItem &item : SceneItemsFromBottom(scene)) {
			if (obs_sceneitem_selected(item) != (item == wanted))
				return false;
		}
		return true;
	}
};

TEST_F(ScenePanelTest, ANewItemGoesToRowZeroBecomesCurrentAndIsTheOnlySelection)
{
	StartEngine();
	OBSScene scene = CurrentScene();
	AddSolid(scene, "First");
	AddSolid(scene, "Second");
	Drain();
	const size_t selectedBefore = window->selectedItems.size();
	obs_sceneitem_t *third = AddSolid(scene, "Third");

	EXPECT_EQ(RowNames(), (std::vector<std::string>{"Third", "Second", "First"}));
	EXPECT_EQ(SourceList()->currentRow(), 0);
	ASSERT_EQ(SourceList()->selectedItems().size(), 1);
	EXPECT_EQ(ItemOfRow(SourceList()->selectedItems().first()), third);
	EXPECT_TRUE(OnlySelected(scene, third));
	EXPECT_EQ(panel->GetSelectedSceneItem(), third);
	// The selection was written inside the scene's locked update: the main window hears
	// of it once the locks are gone, not from inside them.
	EXPECT_EQ(window->selectedItems.size(), selectedBefore);
	Drain();
	ASSERT_EQ(window->selectedItems.size(), selectedBefore + 1);
	EXPECT_EQ(window->selectedItems.back(), third);
}

TEST_F(ScenePanelTest, SelectionFollowsTheSceneBothWays)
{
	StartEngine();
	OBSScene scene = CurrentScene();
	obs_sceneitem_t *lower = nullptr, *upper = nullptr;
	AddLowerAndUpper(lower, upper);

	// The preview selects in libobs; the rows follow.
	obs_sceneitem_select(upper, false);
	obs_sceneitem_select(lower, true);
	Drain();
	EXPECT_FALSE(SourceList()->item(0)->isSelected());
	EXPECT_TRUE(SourceList()->item(1)->isSelected());
	EXPECT_EQ(window->selectedItems.back(), lower);

	// A click on a row selects its item only.
	const QRect upperRow = SourceList()->visualItemRect(SourceList()->item(0));
	QTest::mouseClick(SourceList()->viewport(), Qt::LeftButton, {},
			  QPoint(upperRow.right() - 4, upperRow.center().y()));
	Drain();
	EXPECT_TRUE(OnlySelected(scene, upper));

	// A selection made on another thread arrives queued and is confirmed the same way.
	std::thread([&] { obs_sceneitem_select(lower, true); }).join();
	Drain();
	EXPECT_TRUE(SourceList()->item(1)->isSelected());
}

TEST_F(ScenePanelTest, TheListSwitchesToAndFromItsEmptyPageWithOneCallEachTime)
{
	StartEngine();
	OBSScene scene = CurrentScene();
	EXPECT_EQ(SourcePages()->currentIndex(), 0);
	auto *picture = panel->findChild<QLabel *>("sourceEmptyIcon");
	ASSERT_TRUE(picture);
	EXPECT_FALSE(picture->pixmap(Qt::ReturnByValue).isNull());
	window->emptyCalls.clear();

	obs_sceneitem_t *first = AddSolid(scene, "First");
	obs_sceneitem_t *second = AddSolid(scene, "Second");
	Drain();
	EXPECT_EQ(SourcePages()->currentIndex(), 1);
	EXPECT_EQ(window->emptyCalls, (std::vector<bool>{false}));

	obs_sceneitem_remove(first);
	obs_sceneitem_remove(second);
	Drain();
	EXPECT_EQ(SourcePages()->currentIndex(), 0);
	EXPECT_EQ(window->emptyCalls, (std::vector<bool>{false, true}));

	// Clearing the sources empties the list at once; the removals that follow say nothing.
	for (const char *name : {"A", "B", "C"})
		AddSolid(scene, name);
	Drain();
	window->emptyCalls.clear();
	OnNextModal<BasicMsgBox>([](BasicMsgBox *box) { box->accept(); });
	panel->on_clearSources_clicked();
	// libobs drops the items of removed sources on its graphics thread.
	EXPECT_TRUE(QTest::qWaitFor([&] { return SceneItemsFromBottom(scene).empty(); }));
	Drain();
	EXPECT_EQ(window->emptyCalls, (std::vector<bool>{true}));
	EXPECT_EQ(SourcePages()->currentIndex(), 0);
}

TEST_F(ScenePanelTest, AnItemAddedToAnotherSceneIsLoggedAndSavedButNotListed)
{
	StartEngine();
	OBSScene first = CurrentScene();
	AddSolid(first, "Shown");
	OBSScene other = engine->AddScene("Other");
	engine->SetCurrentScene(obs_scene_get_source(first), false);
	Drain();
	const int saves = window->saves;
	AddSolid(other, "Elsewhere");
	Drain();
	EXPECT_EQ(RowNames(), (std::vector<std::string>{"Shown"}));
	EXPECT_EQ(window->saves, saves + 1);
}

TEST_F(ScenePanelTest, SwitchingScenesListsEachScenesItemsOnceWithTheTopItemSelected)
{
	StartEngine();
	OBSScene first = CurrentScene();
	AddSolid(first, "A1");
	AddSolid(first, "A2");
	OBSScene second = engine->AddScene("Second");
	AddSolid(second, "B1");
	Drain();
	EXPECT_EQ(SceneRowNames(), (std::vector<std::string>{"Scene 1", "Second"}));
	EXPECT_EQ(RowNames(), (std::vector<std::string>{"B1"}));

	// The user picks the first scene: the engine is told and answers.
	SceneList()->setCurrentRow(0);
	Drain();
	EXPECT_EQ(CurrentScene(), first);
	EXPECT_EQ(RowNames(), (std::vector<std::string>{"A2", "A1"}));
	EXPECT_TRUE(SourceList()->item(0)->isSelected());

	// A switch made by the engine moves the row without telling the engine back.
	EngineProbe::StartRecording();
	EngineProbe::ClearCalls();
	engine->SetCurrentScene(obs_scene_get_source(second), false);
	Drain();
	EXPECT_EQ(SceneList()->currentRow(), 1);
	EXPECT_EQ(RowNames(), (std::vector<std::string>{"B1"}));
	EXPECT_EQ(EngineProbe::Calls(), (std::vector<std::string>{"SetCurrentScene(Second)"}));
}

TEST_F(ScenePanelTest, RemovingTheLastSceneCreatesANewOne)
{
	StartEngine();
	OBSScene only = CurrentScene();
	AddSolid(only, "Gone");
	Drain();
	obs_source_remove(obs_scene_get_source(only));
	only = nullptr;
	Drain();
	ASSERT_EQ(panel->SceneCount(), 1);
	OBSScene fresh = panel->GetCurrentScene();
	ASSERT_TRUE(fresh);
	EXPECT_EQ(CurrentScene(), fresh);
	EXPECT_EQ(panel->SourceCount(), 0);
	EXPECT_EQ(SourcePages()->currentIndex(), 0);
}

TEST_F(ScenePanelTest, ClearingScenesAsksFirstAndLeavesOneNewScene)
{
	StartEngine();
	// With one scene nothing is asked (a box would fail the test through OnNextModal).
	panel->on_clearScenes_clicked();
	EXPECT_EQ(panel->SceneCount(), 1);
	panel->on_clearSources_clicked();

	engine->AddScene("Second");
	engine->AddScene("Third");
	Drain();
	OnNextModal<BasicMsgBox>([](BasicMsgBox *box) { box->reject(); });
	panel->on_clearScenes_clicked();
	EXPECT_EQ(panel->SceneCount(), 3);

	OnNextModal<BasicMsgBox>([](BasicMsgBox *box) { box->accept(); });
	panel->on_clearScenes_clicked();
	Drain();
	EXPECT_EQ(panel->SceneCount(), 1);
	EXPECT_EQ(CurrentScene(), panel->GetCurrentScene());
}

TEST_F(ScenePanelTest, NewScenesTakeTheFirstFreeNumber)
{
	StartEngine();
	engine->AddScene("Scene 2");
	Drain();
	panel->on_addScenes_clicked();
	Drain();
	EXPECT_EQ(SceneRowNames().back(), "Scene 3");

	// A source of any kind with the candidate's name takes the number too.
	AddSolid(CurrentScene(), "Scene 4");
	panel->on_addScenes_clicked();
	Drain();
	EXPECT_EQ(SceneRowNames().back(), "Scene 5");
	// A new scene becomes current and shows its empty list.
	EXPECT_EQ(SceneList()->currentRow(), SceneList()->count() - 1);
	EXPECT_EQ(panel->SourceCount(), 0);
}

TEST_F(ScenePanelTest, TheAddSourcesButtonAsksTheWindowForItsMenuAtItsCorner)
{
	StartEngine();
	auto *add = panel->findChild<QPushButton *>("addSources");
	QTest::mouseClick(add, Qt::LeftButton);
	Drain();
	ASSERT_EQ(window->menuPositions.size(), 1u);
	EXPECT_EQ(window->menuPositions[0], add->mapToGlobal(add->rect().bottomRight()));
}

TEST_F(ScenePanelTest, FindersLookFromTheirEndOfTheList)
{
	StartEngine();
	OBSScene scene = CurrentScene();
	obs_sceneitem_t *lowerDoc = AddSource(scene, "document_source", "Doc A");
	AddSolid(scene, "Solid");
	obs_sceneitem_t *upperDoc = AddSource(scene, "document_source", "Doc B");
	OBSDataAutoRelease noFile = obs_data_create();
	obs_data_set_string(noFile, "local_file", "");
	obs_sceneitem_t *media = AddSource(scene, "ffmpeg_source", "Media", noFile);
	Drain();

	EXPECT_EQ(panel->FindSceneItemById("document_source"), lowerDoc);
	EXPECT_EQ(panel->FindSceneItemByKind("document_source", false), upperDoc);
	EXPECT_EQ(panel->FindSceneItemByName("Solid"), obs_scene_find_source(scene, "Solid"));
	EXPECT_EQ(panel->FindSceneItemById("window_capture"), nullptr);
	EXPECT_EQ(panel->GetVisibleDocumentItem(), upperDoc);
	obs_sceneitem_set_visible(upperDoc, false);
	EXPECT_EQ(panel->GetVisibleDocumentItem(), lowerDoc);

	// Selecting a media item without a file selects its row and leaves the order alone.
	ASSERT_TRUE(obs_sceneitem_selected(media));
	obs_sceneitem_select(media, false);
	obs_sceneitem_select(lowerDoc, true);
	Drain();
	const std::vector<std::string> order = TopFirstNames(scene);
	EXPECT_EQ(panel->FindSceneItemByKind("ffmpeg_source", true), media);
	Drain();
	EXPECT_TRUE(obs_sceneitem_selected(media));
	EXPECT_EQ(TopFirstNames(scene), order);

	// A document that is not selected comes to the top with its row.
	EXPECT_EQ(panel->FindSceneItemByKind("document_source", true), upperDoc);
	Drain();
	EXPECT_EQ(TopFirstNames(scene).front(), "Doc B");
	EXPECT_EQ(RowNames(), TopFirstNames(scene));
	EXPECT_TRUE(obs_sceneitem_selected(upperDoc));

	// An item already selected changes nothing.
	const std::vector<std::string> now = TopFirstNames(scene);
	EXPECT_EQ(panel->FindSceneItemByKind("document_source", true), upperDoc);
	EXPECT_EQ(TopFirstNames(scene), now);
}

TEST_F(ScenePanelTest, SoloAndShowMoveTheirRowsWithTheItems)
{
	StartEngine();
	OBSScene scene = CurrentScene();
	obs_sceneitem_t *camera = AddSource(scene, "dshow_input", "Camera");
	obs_sceneitem_t *chosen = AddSolid(scene, "Chosen");
	obs_sceneitem_t *other = AddSolid(scene, "Other");
	Drain();

	panel->SoloSceneItem(OBSSceneItem(chosen), true);
	EXPECT_EQ(TopFirstNames(scene).front(), "Camera");
	EXPECT_EQ(RowNames(), TopFirstNames(scene));
	EXPECT_TRUE(obs_sceneitem_visible(chosen));
	EXPECT_TRUE(obs_sceneitem_visible(camera));
	EXPECT_FALSE(obs_sceneitem_visible(other));

	// The row widgets follow the visibility through the scene's signals.
	Drain();
	auto *otherRow =
	    RowWidget(SourceList(), SourceList()->row(FindItemRow(SourceList(), other)));
	EXPECT_FALSE(otherRow->findChild<QPushButton *>("visibleButton")->isChecked());
}

TEST_F(ScenePanelTest, RemoveExtraScenesKeepsTheFirstRow)
{
	StartEngine();
	panel->RemoveExtraScenes();
	Drain();
	EXPECT_EQ(SceneRowNames(), (std::vector<std::string>{"Scene 1"}));
	engine->AddScene("Second");
	engine->AddScene("Third");
	Drain();
	panel->RemoveExtraScenes();
	Drain();
	EXPECT_EQ(SceneRowNames(), (std::vector<std::string>{"Scene 1"}));
	EXPECT_EQ(CurrentScene(), panel->GetCurrentScene());
}

TEST_F(ScenePanelTest, ALongSceneGetsRowWidgetsAsRowsComeIntoView)
{
	StartEngine();
	OBSScene scene = engine->AddScene("Long");
	for (int i = 0; i < 40; ++i)
		AddSolid(scene, ("Solid " + std::to_string(i)).c_str());
	// Listed anew, as a switch or a load lists a scene.
	engine->SetCurrentScene(obs_scene_get_source(CurrentScene()), false);
	Drain();
	ASSERT_EQ(SourceList()->count(), 40);
	auto widgets = [&] {
		int made = 0;
		for (int r = 0; r < SourceList()->count(); ++r)
			made += SourceList()->itemWidget(SourceList()->item(r)) ? 1 : 0;
		return made;
	};
	EXPECT_TRUE(SourceList()->itemWidget(SourceList()->item(0)));
	EXPECT_FALSE(SourceList()->itemWidget(SourceList()->item(39)));
	const int shown = widgets();
	EXPECT_LT(shown, 40);
	// Every row is as high as a folded row, made or not.
	EXPECT_EQ(SourceList()->visualItemRect(SourceList()->item(39)).height(),
		  SourceList()->visualItemRect(SourceList()->item(0)).height());

	SourceList()->scrollToBottom();
	Drain();
	EXPECT_TRUE(SourceList()->itemWidget(SourceList()->item(39)));
	EXPECT_GT(widgets(), shown);
	EXPECT_EQ(RowNames(), TopFirstNames(scene));
}

} // namespace
