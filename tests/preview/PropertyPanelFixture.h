#pragma once

#include "PropertyWindowStandIn.h"
#include "ScopedXdgRoots.h"

#include <gtest/gtest.h>

#include <QWidget>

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
	// A panel of that kind made as the main window makes it, shown.
	template <typename Panel, typename Edited> Panel *OpenPanel(Edited edited)
	{
		auto *panel = new Panel(window.get(), edited);
		ShowPanel(panel);
		return panel;
	}
	// The panel's child of that name; a test failure when there is none.
	template <typename T> static T *Child(QWidget *panel, const char *name)
	{
		T *child = panel->findChild<T *>(name);
		EXPECT_NE(child, nullptr) << name;
		return child;
	}

	std::unique_ptr<ScopedXdgRoots> roots;
	std::unique_ptr<PropertyWindowStandIn> window;
	LiveCoreEngine *engine = nullptr;
};
