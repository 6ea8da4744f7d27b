#pragma once

#include "PanelWindowStandIn.h"
#include "ScopedXdgRoots.h"

#include <gtest/gtest.h>

#include <obs.hpp>

#include <memory>
#include <string>
#include <vector>

class LiveCoreEngine;
class QListWidget;
class SourceControlWidget;
class SourceItemWidget;
class SourceListWidget;

// The scene and source panel over the real engine on libobs (X display): the engine
// reports to the event hub, the panel sits in a stand-in main window that the
// application object names as its main window. Each test runs in fresh XDG folders; the
// live-scene kind is 0 unless a test sets it.
class ScenePanelFixture : public ::testing::Test
{
protected:
	void SetUp() override;
	void TearDown() override;

	// Starts the engine for the room, builds the window with the panel, and lets the engine
	// announce its scenes and their order as the program does at start.
	void StartEngine(const std::string &room = "revaveruvoviz-panel");
	// Saves nothing: clears the panel's lists, closes the window and the engine. The
	// collection stays on disk for the next start.
	void StopEngine();
	static void SetLiveScene(int kind);
	// Runs queued calls and deferred deletions until none is left.
	static void Drain();

	OBSScene CurrentScene() const;
	// A source in the scene through the engine, as the add-source menu makes it; the
	// scene's item for it, borrowed.
	obs_sceneitem_t *AddSource(obs_scene_t *scene, const char *id, const char *name,
				   obs_data_t *settings = nullptr);
	// A solid square of the test module.
	obs_sceneitem_t *AddSolid(obs_scene_t *scene, const char *name, uint32_t rgb = 0xff0000,
				  int size = 64);
	// Two solids in the current scene, "Lower" and "Upper" over it, listed.
	void AddLowerAndUpper(obs_sceneitem_t *&lower, obs_sceneitem_t *&upper);

	SourceListWidget *SourceList() const;
	SourceListWidget *SceneList() const;
	SourceItemWidget *RowWidget(QListWidget *list, int row) const;
	// The source list's rows, top first, by their items' source names.
	std::vector<std::string> RowNames() const;
	// The scene's items from the top one down, by source name.
	static std::vector<std::string> TopFirstNames(obs_scene_t *scene);
	// The scene rows by scene name.
	std::vector<std::string> SceneRowNames() const;

	std::unique_ptr<ScopedXdgRoots> roots;
	std::unique_ptr<PanelWindowStandIn> window;
	SourceControlWidget *panel = nullptr;
	LiveCoreEngine *engine = nullptr;
};
