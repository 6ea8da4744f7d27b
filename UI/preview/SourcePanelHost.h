#pragma once

#include <obs.hpp>

class QWidget;

// What the source property panels ask of the main window that answers: the current scene,
// the media play-list's mode and its next item, and the preview's drawing (interaction)
// mode. The mode main window implements it beside its own slots, which the panels invoke by
// name. A window that does not implement it (or no window at all) leaves the panels without
// those answers: they read a null scene, play mode 0 and drawing off, and nothing moves on
// at the end of a file. GUI thread.
class SourcePanelHost
{
public:
	virtual OBSSource GetCurrentSceneSource() = 0;

	// The play-list's mode (MediaPlayMode); PlayModeSingle without a play-list.
	virtual int GetMediaPlayMode() = 0;
	virtual void SetMediaPlayMode(int mode) = 0;
	// The media item of the current scene has come to its end (or was stopped): the
	// play-list moves on by its mode. Nothing happens without a play-list.
	virtual void PlayNextMedia() = 0;

	// The preview's interaction mode: on, the preview hands the mouse to the current scene
	// (drawing) instead of editing items.
	virtual bool IsPreviewInteractive() = 0;
	virtual void SetPreviewInteractive(bool interactive) = 0;

protected:
	~SourcePanelHost() = default;
};

// The application's main window as a panel host; null when there is none or it is not one.
SourcePanelHost *GetSourcePanelHost();
