#pragma once

#include <obs.hpp>

// What the scene preview asks of the main window it edits in: the scene and the items that
// the window's scene and source panel holds. The main window implements it beside its
// QWidget base; the preview looks it up on the application's main window at every use, so
// without such a window the preview finds no scene and edits nothing. GUI thread.
class PreviewHost
{
public:
	// The scene of the current scene-list row; null when there is none.
	virtual OBSScene GetCurrentScene() = 0;
	// The current scene's own source; null when there is none.
	virtual OBSSource GetCurrentSceneSource() = 0;
	// The item of the first selected source-list row; null when none is selected.
	virtual OBSSceneItem GetSelectedSceneItem() = 0;
	// The first visible item of a document source; null when there is none (and in the
	// cloud-class window).
	virtual OBSSceneItem GetVisibleDocumentItem() = 0;

protected:
	~PreviewHost() = default;
};
