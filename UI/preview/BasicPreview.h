#pragma once

#include "LocalVideoView.h"
#include "PreviewEditState.h"
#include "PreviewHandleGrab.h"
#include "PreviewOverlay.h"

#include <graphics/vec2.h>
#include <obs.hpp>

#include <atomic>

class PreviewHost;
class QMouseEvent;

// The main window's editable view of the canvas. In edit mode a click selects an item (in
// live scene 0), a drag moves the selected items, a drag on one of the eight handles
// resizes an item, and with Alt held at the press crops it; moves and resizes snap unless
// Ctrl is held. Locked items are not moved: the preview hands the mouse to the source of a
// locked item instead (a document operated through the preview). In interaction mode the
// preview edits nothing and hands the left button and the pointer to the current scene.
//
// Edits go straight to the engine's scene items (selection through obs_sceneitem_select,
// which the scene panel follows); the preview keeps only the gesture in progress. The
// scene and the items come from the main window (PreviewHost); the canvas geometry is set
// by the window, which also draws the canvas and calls DrawEditOverlay from its draw
// callback. It is the local user's view (display, placeholder, overlays, the local-user
// events) with editing added, so the window hosts it where the local view goes. GUI thread,
// except DrawEditOverlay.
class BasicPreview : public LocalVideoView
{
	Q_OBJECT

public:
	// The main windows pass the room client's local user, themselves and no flags.
	BasicPreview(SharedUserPtr user, QWidget *parent = nullptr,
		     Qt::WindowFlags flags = Qt::WindowFlags());
	~BasicPreview() override;

	// Interaction mode: no editing and no overlay; the mouse goes to the current scene.
	// Switching ends the gesture in progress.
	void SetInteractive(bool interactive);
	bool IsInteractive() const { return interactive; }
	// The fixed view (the cloud class's small tile): the picture without the editing
	// overlay of selection boxes and handles. Read on the graphics thread too.
	void SetFixedView(bool fixed) { fixedView = fixed; }
	bool IsFixedView() const { return fixedView; }
	// The window's name for interaction mode: no editing, no overlay, no item menu.
	bool IsEditingDisabled() const { return interactive; }

	// The canvas as the window draws it in this display: its top-left corner and the
	// display device pixels per canvas unit. Until the window sets a scale the preview
	// edits nothing.
	void SetCanvasGeometry(int originX, int originY, float scale);
	int CanvasOriginX() const { return canvasOriginX; }
	int CanvasOriginY() const { return canvasOriginY; }
	float CanvasScale() const { return canvasScale; }

	// Zoom and pan, read by the window when it lays the canvas out: not zoomed, amount
	// 1.0 and no pan at first.
	bool IsZoomActive() const { return zoomActive; }
	float GetZoomAmount() const { return zoomAmount; }
	float GetPanOffsetX() const { return panOffsetX; }
	float GetPanOffsetY() const { return panOffsetY; }
	void SetZoom(bool active, float amount);
	void SetPanOffset(float x, float y);

	// The item under the pointer; only compared by address.
	obs_sceneitem_t *GetHoverItem() const { return editState.HoverItem(); }

	// Graphics thread, inside the window's draw callback, whose projection is in display
	// device pixels with the canvas's top-left corner as origin: selection boxes, handles,
	// crop edges and the hover box of the current scene's items. Nothing in interaction
	// mode. The window removes its draw callback before it deletes the preview.
	void DrawEditOverlay();
	// The same, under the name the window's renderer calls.
	void DrawSceneEditing() { DrawEditOverlay(); }

	// The canvas position (canvas units, not rounded) of a mouse event on the widget; false
	// while the window has set no canvas scale. The one map from the widget to the canvas.
	bool CanvasPosFromEvent(const QMouseEvent *event, vec2 &pos) const;

protected:
	void mousePressEvent(QMouseEvent *event) override;
	void mouseReleaseEvent(QMouseEvent *event) override;
	void mouseMoveEvent(QMouseEvent *event) override;
	void leaveEvent(QEvent *event) override;

private slots:
	// The engine's current scene changed (hub event).
	void OnSetCurrentScene(OBSSource scene);

private:
	void PressInteractive(QMouseEvent *event);
	void PressEditing(QMouseEvent *event);
	void MoveInteractive(QMouseEvent *event);
	void MoveEditing(QMouseEvent *event);
	void ReleaseInteractive(QMouseEvent *event);
	void ReleaseEditing(QMouseEvent *event);
	void ClickCurrentScene(const QMouseEvent *event, bool mouseUp);

	void DragSelection(obs_scene_t *scene, const vec2 &p, Qt::KeyboardModifiers modifiers);
	// The locked document item's source takes the mouse, outside the cloud class.
	void PassMoveToDocument(const vec2 &p);
	void PassClickToDocument(bool mouseUp);

	PreviewHost *Host() const;
	OBSScene CurrentScene();
	static int LiveScene();

	bool interactive = false;
	std::atomic<bool> fixedView{false};
	bool buttonHeld = false;
	bool dragged = false;
	bool pressOnSelection = false;
	bool cropMode = false;
	vec2 pressPos;
	vec2 appliedOffset;
	PreviewHandleGrab grab;

	int canvasOriginX = 0;
	int canvasOriginY = 0;
	float canvasScale = 0.0f;

	bool zoomActive = false;
	float zoomAmount = 1.0f;
	float panOffsetX = 0.0f;
	float panOffsetY = 0.0f;

	PreviewEditState editState;
	// Drawn on the graphics thread; its buffers go with the preview.
	PreviewOverlay overlay;
};
