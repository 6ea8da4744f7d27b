#pragma once

#include <gtest/gtest.h>

#include <graphics/vec2.h>
#include <obs.hpp>

#include <Qt>

class BasicPreview;
class PreviewWindowStandIn;

// The preview over the real engine on libobs (X display, on Qt's X connection so the
// preview's display draws into its window): a 1920 x 1080 canvas shown in a 960 x 540
// preview at scale 0.5, in a stand-in main window that the application object names as
// its main window. The engine starts once per program; each test starts on an empty scene
// in live scene 0 with default snapping and the mouse recorders cleared.
class PreviewFixture : public ::testing::Test
{
protected:
	void SetUp() override;
	void TearDown() override;

	static PreviewWindowStandIn *Window();
	static BasicPreview *Preview();
	static OBSScene Scene();
	static void SetLiveScene(int kind);
	// Runs queued calls until none is left.
	static void Drain();

	// A solid square of the test module, w x h at scale 1 with its top-left corner at x, y.
	static obs_sceneitem_t *AddSolid(const char *name, float x, float y, int w, int h,
					 uint32_t rgb = 0x3a7bd5);
	// A mouse recorder of w x h at x, y.
	static obs_sceneitem_t *AddBoard(const char *name, float x, float y, int w, int h);
	static obs_sceneitem_t *AddItem(const char *id, const char *name, obs_data_t *settings);

	// The mouse on the preview at a canvas position (0.5 logical pixels per unit).
	static void Press(float x, float y, Qt::MouseButton button = Qt::LeftButton,
			  Qt::KeyboardModifiers modifiers = Qt::NoModifier);
	static void Move(float x, float y, Qt::MouseButtons held = Qt::LeftButton,
			 Qt::KeyboardModifiers modifiers = Qt::NoModifier);
	static void Release(float x, float y, Qt::MouseButton button = Qt::LeftButton,
			    Qt::KeyboardModifiers modifiers = Qt::NoModifier);
	static void Click(float x, float y, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
	// Press, two moves (halfway, then there) and release with the left button.
	static void Drag(float fromX, float fromY, float toX, float toY,
			 Qt::KeyboardModifiers modifiers = Qt::NoModifier);

	static void SelectOnly(obs_sceneitem_t *item);
	// Where the mouse goes: the stage window's preview unless a test names another.
	static BasicPreview *mouseTarget;
	static vec2 Pos(obs_sceneitem_t *item);
	static vec2 Scale(obs_sceneitem_t *item);
};
