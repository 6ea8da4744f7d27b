#pragma once

#include "EngineMetaTypes.h"

#include <QPointer>
#include <QWidget>

#include <obs.hpp>

#include <functional>

class BasicMainWindow;

// The main window's switch into and out of screen sharing. Entering opens the screen-share
// toolbar (its own window), hides the main window and floats the users tab beside the
// toolbar; leaving puts back the scene that was current before, docks the users tab and
// shows the window again. The toolbar comes from a factory; while none is set there is
// nothing to share with and the window stays as it is. GUI thread.
class ScreenShareSwitch
{
public:
	using Factory = std::function<QWidget *(BasicMainWindow *, OBSScene)>;

	explicit ScreenShareSwitch(BasicMainWindow *window);
	~ScreenShareSwitch();

	static void SetFactory(Factory factory);
	static bool HasFactory();

	void Enter();
	void Leave();
	// While sharing: shows the floating users tab near the top right of the toolbar's
	// screen, or hides it.
	void ToggleUsersTab();
	bool IsSharing() const { return !toolbar.isNull(); }
	QWidget *Toolbar() const { return toolbar; }
	// Shutdown: the toolbar goes.
	void DeleteToolbar();

private:
	void DockUsersTab();

	BasicMainWindow *window;
	QPointer<QWidget> toolbar;
	OBSWeakSource sceneBeforeShare;
};
