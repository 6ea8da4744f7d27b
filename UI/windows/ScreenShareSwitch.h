#pragma once

#include "EngineMetaTypes.h"

#include <QObject>
#include <QPointer>

#include <obs.hpp>

class BasicMainWindow;
class MonitorLiveDialog;
class QScreen;
class QWidget;

// The main window's switch into and out of screen sharing: the screen-share dialog with its
// toolbar (MonitorLiveDialog, its own windows) and the scene that was current before, which
// comes back afterwards. What the window does around it (hiding itself, floating its users
// tab beside the toolbar, coming back) it does on the switch's signals. GUI thread.
class ScreenShareSwitch : public QObject
{
	Q_OBJECT

public:
	explicit ScreenShareSwitch(BasicMainWindow *window);
	~ScreenShareSwitch() override;

	// Opens the share dialog for the current scene; nothing while one is open.
	void Enter(OBSScene current);
	// The dialog has closed: the scene before comes back when the list has scenes at all.
	void Leave(bool hasScenes);
	bool IsSharing() const { return !dialog.isNull(); }
	MonitorLiveDialog *Dialog() const;
	QWidget *Toolbar() const;
	// The screen the toolbar is on; null when not sharing.
	QScreen *ToolbarScreen() const;
	// The program closes while sharing: the dialog closes as the host would close it, so
	// the share scene goes and the encoder gets its values back before anything is saved.
	// The window does not show itself again for it.
	void CloseForShutdown();
	bool IsClosingForShutdown() const { return closingForShutdown; }
	// Shutdown: whatever is left of the dialog goes.
	void DeleteToolbar();

signals:
	// The dialog is open: the window steps aside.
	void Entered();

private:
	BasicMainWindow *window;
	QPointer<MonitorLiveDialog> dialog;
	OBSWeakSource sceneBeforeShare;
	bool closingForShutdown = false;
};
