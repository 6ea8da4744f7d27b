#pragma once

#include "EngineMetaTypes.h"

#include <QPoint>
#include <QString>

#include <obs.hpp>

#include <functional>

class QWidget;

// What the scene and source panel and the source property panels ask of the main window
// that answers, and what they tell it: the current scene, the media play-list's mode and
// its next item, the preview's drawing (interaction) mode; the panel's state, the menus and
// dialogs they want opened. The mode main window implements it. A window that does not (or
// no window at all) leaves the panels without those answers: they read a null scene, play
// mode 0 and drawing off, nothing moves on at the end of a file, and what they tell goes
// nowhere. Of the calls they make, a window implements those it has. GUI thread.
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

	// The scene panel: the scene's items should be saved (asked later, from the event
	// loop), the current scene has no items, an item was selected, the add menu opens at
	// that global point (later).
	virtual void OnSaveProject() {}
	virtual void OnSceneIsEmpty(bool empty) { (void)empty; }
	virtual void OnSelectSceneItem(OBSSceneItem item, bool select)
	{
		(void)item;
		(void)select;
	}
	virtual void OnAddSourcesMenu(QPoint point) { (void)point; }
	// The media panels and the player bar: the media plays or stops; the play-list
	// dialog opens (later).
	virtual void OnMediaPlayStatus(bool playing) { (void)playing; }
	virtual void OnOpenMediaManager() {}
	// The document panel: the document manager opens; the document tip changes (both
	// later).
	virtual void OnOpenDocument() {}
	virtual void OnUpdateDocumentTip() {}
	// The window picker: the capture of the chosen window, "[owner] title" and its id
	// (later).
	virtual void OnAddWindowCaptrue(QString windowName, QString windowId)
	{
		(void)windowName;
		(void)windowId;
	}

protected:
	~SourcePanelHost() = default;
};

// The application's main window as a panel host; null when there is none or it is not one.
SourcePanelHost *GetSourcePanelHost();
// That window as a panel host; null when it is none.
SourcePanelHost *AsSourcePanelHost(QWidget *window);
// Calls the window's host at once, when it is one.
void CallPanelHost(QWidget *window, const std::function<void(SourcePanelHost &)> &call);
// Calls the window's host later, from the event loop; dropped when the window has gone.
void CallPanelHostLater(QWidget *window, std::function<void(SourcePanelHost &)> call);
