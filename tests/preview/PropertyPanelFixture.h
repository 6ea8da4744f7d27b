#pragma once

#include "PropertyWindowStandIn.h"
#include "ScopedXdgRoots.h"

#include <gtest/gtest.h>

#include <obs.hpp>

#include <memory>

class LiveCoreEngine;

// The property panels over the real engine on libobs (X display) with our source module:
// a stand-in main window that the application object names as its main window, fresh XDG
// folders per test, live-scene kind 0 unless a test sets it.
class PropertyPanelFixture : public ::testing::Test
{
protected:
	void SetUp() override;
	void TearDown() override;

	static void SetLiveScene(int kind);
	// Runs queued calls and deferred deletions until none is left.
	static void Drain();

	OBSScene CurrentScene() const;
	// A source in the current scene through the engine, as the main window adds it; the
	// scene's item for it.
	OBSSceneItem AddItem(const char *id, const char *name, obs_data_t *settings = nullptr);
	// A filter on the source through the engine; a new reference.
	OBSSource AddFilter(obs_source_t *source, const char *id);
	// The source's settings now.
	static OBSDataAutoRelease Settings(obs_source_t *source);

	// Shows the panel in the window and waits until it is on screen.
	void ShowPanel(QWidget *panel);

	std::unique_ptr<ScopedXdgRoots> roots;
	std::unique_ptr<PropertyWindowStandIn> window;
	LiveCoreEngine *engine = nullptr;
};
