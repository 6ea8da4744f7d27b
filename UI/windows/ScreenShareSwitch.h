#pragma once

#include "EngineMetaTypes.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <obs.hpp>

#include <functional>

class BasicMainWindow;
class QScreen;

// The main window's switch into and out of screen sharing: the screen-share toolbar (its
// own window) and the scene that was current before, which comes back afterwards. What the
// window does around it (hiding itself, floating its users tab beside the toolbar, coming
// back) it does on the switch's signals. The toolbar comes from a factory; while none is
// set there is nothing to share with and nothing happens. GUI thread.
class ScreenShareSwitch : public QObject
{
	Q_OBJECT

public:
	using Factory = std::function<QWidget *(BasicMainWindow *, OBSScene)>;

	explicit ScreenShareSwitch(BasicMainWindow *window);
	~ScreenShareSwitch() override;

	static void SetFactory(Factory factory);
	static bool HasFactory();

	// Opens the toolbar for the current scene; nothing while it is open or without a
	// factory.
	void Enter(OBSScene current);
	// The toolbar has closed: the scene before comes back when the list has scenes at all.
	void Leave(bool hasScenes);
	bool IsSharing() const { return !toolbar.isNull(); }
	QWidget *Toolbar() const { return toolbar; }
	// The screen the toolbar is on; null when not sharing.
	QScreen *ToolbarScreen() const;
	// Shutdown: the toolbar goes.
	void DeleteToolbar();

signals:
	// The toolbar is open: the window steps aside.
	void Entered();

private:
	BasicMainWindow *window;
	QPointer<QWidget> toolbar;
	OBSWeakSource sceneBeforeShare;
};
