#pragma once

#include <graphics/matrix4.h>
#include <graphics/vec2.h>
#include <obs.hpp>

#include <Qt>

#include <cstdint>

class PreviewSnapping;

// The handle half of the preview: the handle grabbed at a press and the resize or crop
// that dragging it makes. It works in the grabbed item's own unrotated frame, so rotated
// items resize and crop along their own edges. Every step starts again from what was
// recorded at the grab. Steps that would divide by a zero size, scale or source size are
// skipped, so nothing infinite ever reaches an item. GUI thread.
class PreviewHandleGrab
{
public:
	~PreviewHandleGrab();

	// Finds the handle of a selected item within 6 logical pixels of q (canvas units;
	// pixelsPerUnit: logical pixels per canvas unit) and records the grab; the highest
	// selected item with a handle in reach wins, and within it the nearest handle. A grab
	// still running is ended first. With deferGroupResize, an item inside a group defers
	// the group's resize until Release.
	void GrabHandleAt(obs_scene_t *scene, const vec2 &q, float pixelsPerUnit,
			  bool deferGroupResize);
	// Ends the grab: the group's deferred resize, the references and the handle.
	void Release();

	uint32_t Handle() const { return grabHandle; }
	obs_sceneitem_t *Item() const { return grabItem; }
	// The point in the grabbed item's parent frame: through the group's inverse when the
	// item lies in a group, else unchanged.
	vec2 IntoParentFrame(const vec2 &p) const;

	// p in canvas units (rounded, in the parent frame). Ctrl switches snapping off; Shift
	// frees the aspect ratio of an unbounded item and keeps that of a stretched one. Bounds
	// that fit the picture in by its own aspect always resize with that aspect, about the
	// picture's corners. The edges the handle does not drag stay where they are.
	void ResizeGrabbedItem(const vec2 &p, Qt::KeyboardModifiers modifiers,
			       const PreviewSnapping &snapping);
	void CropGrabbedItem(const vec2 &p);

	// Makes size keep base's aspect ratio for the handle, rounded to whole units unless
	// whole is false, and moves the dragged edges of tl and br to match. base must have no
	// zero side.
	static void KeepAspect(vec2 &tl, vec2 &br, vec2 &size, const vec2 &base, uint32_t handle,
			       bool whole = true);

private:
	// The grabbed handle's point and the picture's corners in the item's frame.
	void FindPicture();
	// Puts the edges the handle leaves alone (fixed, in the item's frame) back where they
	// were after libobs placed the resized item.
	void KeepFixedEdges(const vec2 &fixed);

	OBSSceneItem grabItem;
	OBSSceneItem grabGroup;
	uint32_t grabHandle = 0;
	bool groupResizeDeferred = false;
	vec2 grabSize;
	obs_sceneitem_crop grabCrop = {};
	matrix4 canvasToItem;
	matrix4 itemToCanvas;
	matrix4 groupInverse;
	bool groupInvertible = false;
	// The grabbed handle's point and the drawn picture's corners, in the item's frame. The
	// picture fills the box of an unbounded or stretched item; bounds that keep its aspect
	// may leave it smaller than the box (or larger), and a resize then works on the picture.
	vec2 grabPoint;
	vec2 pictureTL;
	vec2 pictureBR;
	bool resizesPicture = false;
};
