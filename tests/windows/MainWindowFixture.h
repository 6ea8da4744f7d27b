#pragma once

#include "BasicLiveHelper.h"
#include "EventRecorder.h"
#include "LocalService.h"
#include "ScopedXdgRoots.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

class QMenu;
class BasicTips;

// A main window of live scene 0 as the program builds it, signed in to the local service's
// demo channel 100001 in fresh XDG folders (its own profile and scene collection), with a
// recorder on the hub's events. The host says yes when End Live asks, unless the test
// answers the question itself (AnswerEndLiveMyself). The window is closed (and the room
// client and the hub with it) after each test.
class MainWindowFixture : public ::testing::Test
{
public:
	// Runs action on the first visible top-level widget of type T once it shows (a modal
	// dialog's own loop runs it). The open menu counts as a top-level widget too. Deleting
	// the returned watcher calls it off.
	template <typename T> static QTimer *WhenShown(std::function<void(T *)> action)
	{
		auto *timer = new QTimer(qApp);
		QObject::connect(timer, &QTimer::timeout, [timer, action]() {
			QWidget *popup = QApplication::activePopupWidget();
			QWidgetList candidates = QApplication::topLevelWidgets();
			if (popup)
				candidates.prepend(popup);
			for (QWidget *widget : candidates) {
				T *found = qobject_cast<T *>(widget);
				if (found && found->isVisible()) {
					timer->stop();
					timer->deleteLater();
					action(found);
					return;
				}
			}
		});
		timer->start(20);
		return timer;
	}
	// Triggers the open menu's entry of that text once the menu shows.
	static void ChooseFromMenu(const QString &text);
	// Takes the first camera (the Test Camera) in the camera dialog the next action opens;
	// deleting the returned watcher calls it off.
	static QTimer *ChooseFirstCamera();

protected:
	void SetUp() override;
	void TearDown() override;

	// Signs in again (after a closed window) to channel 100001 as its teacher.
	void SignIn();
	// Builds the window (or takes the one given); with init, runs InitWindow and waits until
	// it shows its scene.
	BasicLiveHelper *OpenWindow(bool init = true, BasicLiveHelper *created = nullptr);
	// The same for a window of another live scene (the helper's own calls then have no
	// window: only shown is set).
	BasicMainWindow *OpenModeWindow(BasicMainWindow *created, bool init = true);
	// Closes the window as the user does and waits until it is gone.
	void CloseWindow();

	// The source of that name in the current scene's list, or null.
	OBSSceneItem Item(const char *name) const;
	int SourceCount() const;
	// Names of the current scene's items, from the top.
	QStringList ItemNames() const;
	// The toast over the window's pages that shows that text, waiting for it.
	BasicTips *WaitForToast(const QString &text, int timeoutMs = 3000) const;
	// The hub events of that name the recorder got, as their tagged argument texts.
	QStringList Events(const char *event) const;
	// The collection file of channel 100001.
	QString CollectionPath() const;

	// The live helper's camera button, answered so.
	void AddTestCamera();
	// From now on End Live's question ("endLiveQuestion") is left to the test.
	void AnswerEndLiveMyself();

	LocalService service;
	std::unique_ptr<ScopedXdgRoots> roots;
	QPointer<BasicLiveHelper> window;
	// The open window of whichever live scene.
	QPointer<BasicMainWindow> shown;
	std::unique_ptr<EventRecorder> recorder;
	// Says yes to End Live's question.
	std::unique_ptr<QObject> endLiveYes;
};
