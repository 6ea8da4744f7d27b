#pragma once

#include <obs.hpp>

#include <atomic>
#include <mutex>

// What the editing overlay draws from, as the GUI thread last set it.
struct PreviewEditSnapshot {
	OBSScene scene;
	// Display device pixels per canvas unit; 0 until the window has laid the canvas out.
	float canvasScale = 0.0f;
	bool interactive = false;
};

// The preview's edit state shared with the graphics thread. The GUI thread writes it under
// the lock; the overlay copies it whole once per frame, so it never sees half an update.
// The hovered item is a plain atomic pointer: the overlay only compares it by address.
// References are dropped outside the lock, as freeing a scene may enter libobs's graphics.
class PreviewEditState
{
public:
	// GUI thread.
	void SetScene(OBSScene scene);
	void SetCanvasScale(float scale);
	void SetInteractive(bool interactive);
	void SetHoverItem(obs_sceneitem_t *item) { hoverItem.store(item); }

	// Any thread.
	PreviewEditSnapshot Snapshot() const;
	obs_sceneitem_t *HoverItem() const { return hoverItem.load(); }

private:
	mutable std::mutex mutex;
	PreviewEditSnapshot state;
	// The scene last written, read by the GUI thread only: a move over the same scene
	// takes no lock.
	obs_scene_t *writtenScene = nullptr;
	std::atomic<obs_sceneitem_t *> hoverItem{nullptr};
};
