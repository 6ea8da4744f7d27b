/*
 * Opens the share dialog after noting the current scene, and makes that scene current again on
 * Leave. The dialog has no parent, so this object deletes it; the QPointer also turns null when
 * the dialog goes by itself, which ends the sharing state.
 */
#include "ScreenShareSwitch.h"
#include "BasicMainWindow.h"
#include "MonitorLiveDialog.h"

#include <QScreen>

#include <enginekit/LiveCoreEngine.h>

ScreenShareSwitch::ScreenShareSwitch(BasicMainWindow *window) : QObject(window), window(window) {}

ScreenShareSwitch::~ScreenShareSwitch()
{
	DeleteToolbar();
}

MonitorLiveDialog *ScreenShareSwitch::Dialog() const
{
	return dialog.data();
}

QWidget *ScreenShareSwitch::Toolbar() const
{
	return dialog ? dialog->ToolBarWindow() : nullptr;
}

void ScreenShareSwitch::DeleteToolbar()
{
	delete dialog.data();
}

void ScreenShareSwitch::CloseForShutdown()
{
	if (!dialog)
		return;
	// The flag is up only during close(), so code that runs inside that call can tell shutdown
	// from an ordinary end of sharing.
	closingForShutdown = true;
	dialog->close();
	closingForShutdown = false;
}

QScreen *ScreenShareSwitch::ToolbarScreen() const
{
	QWidget *toolbar = Toolbar();
	return toolbar ? toolbar->screen() : nullptr;
}

void ScreenShareSwitch::Enter(OBSScene current)
{
	if (dialog)
		return;
	// The dialog makes a scene of its own the current one: the one before is noted first.
	obs_source_t *currentSource = current ? obs_scene_get_source(current) : nullptr;
	OBSSourceAutoRelease before = obs_weak_source_get_source(sceneBeforeShare);
	if (currentSource && currentSource != before.Get()) {
		OBSWeakSourceAutoRelease weak = obs_source_get_weak_source(currentSource);
		// Only a weak reference is kept, so the note does not keep the scene alive during the
		// share.
		sceneBeforeShare = weak.Get();
	}
	dialog = new MonitorLiveDialog(nullptr, current);
	emit Entered();
}

void ScreenShareSwitch::Leave(bool hasScenes)
{
	// Without any scene there is nothing to go back to.
	if (!hasScenes || !sceneBeforeShare)
		return;
	OBSSourceAutoRelease scene = obs_weak_source_get_source(sceneBeforeShare);
	LiveCoreEngine::GetEngine()->SetCurrentScene(scene, false);
	sceneBeforeShare = nullptr;
}
