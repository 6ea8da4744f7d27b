#pragma once

#include "MainWindowGeometry.h"
#include "OBSQTDisplay.h"

#include <atomic>

// The main window's view of the composed canvas, until the editable preview (BasicPreview,
// with its local-view base, its placeholder and its editing overlay) takes its place.
// It shows the canvas through the window's draw callback and offers the few things the
// window reads of a preview: editing is always possible, nothing is zoomed, the local
// video is never muted here, and there is no editing overlay or float widget to draw or
// remove yet.
class PreviewView : public OBSQTDisplay
{
	Q_OBJECT

public:
	explicit PreviewView(QWidget *parent = nullptr);

	bool IsEditingDisabled() const { return false; }
	PreviewZoom Zoom() const { return PreviewZoom(); }
	// Render thread and GUI thread.
	bool IsLocalVideoMuted() const { return false; }
	// Render thread, inside the window's draw callback: the editing overlay goes here.
	void DrawSceneEditing() {}
	void DestroyFloatWidgets() {}
	// The empty-scene placeholder of the local view: not drawn over the native canvas yet.
	void ShowEmptyPlaceholder(const QString &iconFile, const QString &text);
	void HideEmptyPlaceholder();
	bool IsPlaceholderShown() const { return placeholderShown; }

private:
	bool placeholderShown = false;
};
