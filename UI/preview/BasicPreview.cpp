#include "BasicPreview.h"
#include "EngineEventObserve.h"
#include "OBSApp.h"
#include "PreviewHost.h"
#include "PreviewOverlay.h"
#include "PreviewSelection.h"
#include "PreviewSnapping.h"
#include "RoomClient.h"
#include "SceneMouse.h"
#include "SceneItemMath.h"

#include <QMouseEvent>

namespace
{

// Canvas units to whole units, halves away from zero.
vec2 Rounded(const vec2 &p)
{
	vec2 out;
	vec2_set(&out, RoundAway(p.x), RoundAway(p.y));
	return out;
}

} // namespace

BasicPreview::BasicPreview(SharedUserPtr user, QWidget *parent, Qt::WindowFlags flags)
    : LocalVideoView(std::move(user), parent, flags)
{
	vec2_zero(&pressPos);
	vec2_zero(&appliedOffset);
	EngineEventObserve::SubscribeEvents(this, {"OnSetCurrentScene"});
	// The overlay draws the window's current scene from the first frame, even when the
	// scene was chosen before the preview existed and the pointer has not come by yet.
	connect(this, &LocalVideoView::DisplayCreated, this, [this]() { CurrentScene(); });
}

BasicPreview::~BasicPreview() = default;

void BasicPreview::SetInteractive(bool on)
{
	if (on == interactive)
		return;
	// A gesture of one mode is not finished by the other: it ends here, with the grab
	// (and the deferred resize of its group).
	grab.Release();
	buttonHeld = false;
	dragged = false;
	cropMode = false;
	interactive = on;
	editState.SetInteractive(on);
}

void BasicPreview::SetCanvasGeometry(int originX, int originY, float scale)
{
	canvasOriginX = originX;
	canvasOriginY = originY;
	canvasScale = scale;
	editState.SetCanvasScale(scale);
}

void BasicPreview::SetZoom(bool active, float amount)
{
	zoomActive = active;
	zoomAmount = amount;
}

void BasicPreview::SetPanOffset(float x, float y)
{
	panOffsetX = x;
	panOffsetY = y;
}

bool BasicPreview::CanvasPosFromEvent(const QMouseEvent *event, vec2 &pos) const
{
	const float ratio = float(devicePixelRatioF());
	if (!(canvasScale > 0.0f) || !(ratio > 0.0f))
		return false;
	const QPointF local = event->localPos();
	vec2_set(&pos, (float(local.x()) - float(canvasOriginX) / ratio) * (ratio / canvasScale),
		 (float(local.y()) - float(canvasOriginY) / ratio) * (ratio / canvasScale));
	return true;
}

PreviewHost *BasicPreview::Host() const
{
	return App() ? dynamic_cast<PreviewHost *>(App()->GetMainWindow()) : nullptr;
}

OBSScene BasicPreview::CurrentScene()
{
	PreviewHost *host = Host();
	OBSScene scene = host ? host->GetCurrentScene() : OBSScene();
	editState.SetScene(scene);
	return scene;
}

int BasicPreview::LiveScene()
{
	return RoomClient::LiveScene();
}

void BasicPreview::OnSetCurrentScene(OBSSource scene)
{
	editState.SetScene(obs_scene_from_source(scene));
}

void BasicPreview::mousePressEvent(QMouseEvent *event)
{
	if (interactive)
		PressInteractive(event);
	else
		PressEditing(event);
}

void BasicPreview::mouseMoveEvent(QMouseEvent *event)
{
	if (interactive)
		MoveInteractive(event);
	else
		MoveEditing(event);
}

void BasicPreview::mouseReleaseEvent(QMouseEvent *event)
{
	if (interactive)
		ReleaseInteractive(event);
	else
		ReleaseEditing(event);
}

void BasicPreview::leaveEvent(QEvent *event)
{
	editState.SetHoverItem(nullptr);
	LocalVideoView::leaveEvent(event);
}

void BasicPreview::PressInteractive(QMouseEvent *event)
{
	if (event->button() == Qt::LeftButton) {
		buttonHeld = true;
		ClickCurrentScene(event, false);
	}
	LocalVideoView::mousePressEvent(event);
}

// Clicks carry the position truncated toward zero, moves the rounded one.
void BasicPreview::ClickCurrentScene(const QMouseEvent *event, bool mouseUp)
{
	vec2 p;
	PreviewHost *host = Host();
	if (host && CanvasPosFromEvent(event, p))
		SendSceneClick(host->GetCurrentSceneSource(), int(p.x), int(p.y), mouseUp);
}

void BasicPreview::MoveInteractive(QMouseEvent *event)
{
	vec2 p;
	PreviewHost *host = Host();
	if (!buttonHeld || !host || !CanvasPosFromEvent(event, p))
		return;
	const vec2 whole = Rounded(p);
	SendSceneMove(host->GetCurrentSceneSource(), int(whole.x), int(whole.y));
}

void BasicPreview::ReleaseInteractive(QMouseEvent *event)
{
	if (buttonHeld) {
		buttonHeld = false;
		ClickCurrentScene(event, true);
	}
	LocalVideoView::mouseReleaseEvent(event);
}

void BasicPreview::PressEditing(QMouseEvent *event)
{
	if (PreviewHost *host = Host()) {
		OBSSceneItem selected = host->GetSelectedSceneItem();
		if (selected && obs_sceneitem_locked(selected))
			SendSourceClick(obs_sceneitem_get_source(selected), 0, 0, false);
	}
	vec2 p;
	const bool placed = CanvasPosFromEvent(event, p);
	const Qt::KeyboardModifiers modifiers = event->modifiers();
	LocalVideoView::mousePressEvent(event);

	const Qt::MouseButton button = event->button();
	if (button != Qt::LeftButton && button != Qt::RightButton)
		return;
	if (button == Qt::LeftButton) {
		buttonHeld = true;
		if (modifiers & Qt::AltModifier)
			cropMode = true;
		// A stroke on a locked document begins under the pointer, not at the first
		// move: a quick stroke may bring no more than one.
		if (placed && LiveScene() != LiveScenePpt)
			PassMoveToDocument(p);
	}
	OBSScene scene = CurrentScene();
	if (!placed) {
		grab.Release();
		return;
	}
	// A right press replaces the grab but starts no gesture, so only a left press defers
	// the resize of the grabbed item's group (the release of the gesture ends it).
	grab.GrabHandleAt(scene, p, canvasScale / float(devicePixelRatioF()),
			  button == Qt::LeftButton);
	pressPos = Rounded(p);
	pressOnSelection = IsSelectionAt(scene, pressPos);
	vec2_zero(&appliedOffset);
}

void BasicPreview::MoveEditing(QMouseEvent *event)
{
	vec2 p;
	if (!CanvasPosFromEvent(event, p))
		return;
	if (!buttonHeld) {
		editState.SetHoverItem(ItemUnderPoint(CurrentScene(), p, true, LiveScene()));
		return;
	}
	if (LiveScene() != LiveScenePpt)
		PassMoveToDocument(p);
	editState.SetHoverItem(nullptr);

	OBSScene scene = CurrentScene();
	if (!dragged && !pressOnSelection && grab.Handle() == 0) {
		SelectOnlyAt(scene, pressPos, LiveScene());
		pressOnSelection = IsSelectionAt(scene, pressPos);
	}
	p = Rounded(p);
	if (grab.Handle() == 0) {
		if (pressOnSelection)
			DragSelection(scene, p, event->modifiers());
	} else {
		const vec2 inFrame = grab.IntoParentFrame(p);
		if (cropMode)
			grab.CropGrabbedItem(inFrame);
		else
			grab.ResizeGrabbedItem(inFrame, event->modifiers(),
					       PreviewSnapping(canvasScale));
	}
	dragged = true;
}

void BasicPreview::ReleaseEditing(QMouseEvent *event)
{
	if (buttonHeld) {
		vec2 p;
		const bool placed = CanvasPosFromEvent(event, p);
		if (LiveScene() != LiveScenePpt) {
			// The stroke ends where the pointer was let go.
			if (placed)
				PassMoveToDocument(p);
			PassClickToDocument(true);
		}
		OBSScene scene = CurrentScene();
		if (placed && LiveScene() == LiveSceneAlone && !dragged)
			SelectOnlyAt(scene, p, 0);
		grab.Release();
		buttonHeld = false;
		dragged = false;
		cropMode = false;
		editState.SetHoverItem(placed ? ItemUnderPoint(scene, p, true, LiveScene())
					      : nullptr);
	}
	LocalVideoView::mouseReleaseEvent(event);
}

void BasicPreview::DragSelection(obs_scene_t *scene, const vec2 &p, Qt::KeyboardModifiers modifiers)
{
	vec2 offset;
	vec2_sub(&offset, &p, &pressPos);
	vec2_sub(&offset, &offset, &appliedOffset);
	if (!(modifiers & Qt::ControlModifier))
		offset = PreviewSnapping(canvasScale).SnapMoveOffset(scene, offset);
	vec2_add(&appliedOffset, &appliedOffset, &offset);
	MoveSelection(scene, offset);
}

void BasicPreview::PassMoveToDocument(const vec2 &p)
{
	PreviewHost *host = Host();
	OBSSceneItem document = host ? host->GetVisibleDocumentItem() : OBSSceneItem();
	if (!document || !obs_sceneitem_locked(document))
		return;
	// The source's pixel under the pointer, where the item draws it: its position,
	// alignment, scale or bounds, rotation and crop all count.
	obs_source_t *source = obs_sceneitem_get_source(document);
	const BoxMap drawn(DrawTransform(document));
	// A document without a size yet has no point to hand over.
	if (!drawn.Invertible() || !obs_source_get_width(source) || !obs_source_get_height(source))
		return;
	const vec2 pixel = drawn.ToUnit(p);
	obs_sceneitem_crop crop;
	obs_sceneitem_get_crop(document, &crop);
	SendSourceMove(source, int(RoundAway(pixel.x + float(crop.left))),
		       int(RoundAway(pixel.y + float(crop.top))));
}

void BasicPreview::PassClickToDocument(bool mouseUp)
{
	PreviewHost *host = Host();
	OBSSceneItem document = host ? host->GetVisibleDocumentItem() : OBSSceneItem();
	if (document && obs_sceneitem_locked(document))
		SendSourceClick(obs_sceneitem_get_source(document), 0, 0, mouseUp);
}

void BasicPreview::DrawEditOverlay()
{
	const PreviewEditSnapshot state = editState.Snapshot();
	if (!state.interactive && !fixedView)
		overlay.Draw(state.scene, state.canvasScale, editState.HoverItem());
}
