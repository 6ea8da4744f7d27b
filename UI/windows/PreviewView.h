#pragma once

#include "LocalVideoView.h"

// The main window's view of the composed canvas, until the editable preview (BasicPreview)
// takes its place: the local user's view (display, placeholder, overlays), drawn through
// the window's draw callback, with the names the window reads of an editable preview.
// Nothing is edited, zoomed or panned here, and there is no editing overlay to draw.
class PreviewView : public LocalVideoView
{
	Q_OBJECT

public:
	explicit PreviewView(SharedUserPtr user, QWidget *parent = nullptr);

	// Interaction mode: the mouse would go to the scene instead of editing items.
	void SetInteractive(bool on) { interactive = on; }
	bool IsInteractive() const { return interactive; }
	bool IsEditingDisabled() const { return interactive; }
	void SetCanvasGeometry(int originX, int originY, float scale);
	int CanvasOriginX() const { return canvasOriginX; }
	int CanvasOriginY() const { return canvasOriginY; }
	float CanvasScale() const { return canvasScale; }
	bool IsZoomActive() const { return false; }
	float GetZoomAmount() const { return 1.0f; }
	float GetPanOffsetX() const { return 0.0f; }
	float GetPanOffsetY() const { return 0.0f; }
	// Render thread, inside the window's draw callback: the editing overlay goes here.
	void DrawSceneEditing() {}

private:
	bool interactive = false;
	int canvasOriginX = 0;
	int canvasOriginY = 0;
	float canvasScale = 0.0f;
};
