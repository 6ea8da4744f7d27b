#pragma once

#include "BasicMainWindow.h"
#include "LocalService.h"
#include "ScopedXdgRoots.h"

#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// A class window as the program builds it after signing in to one of the local service's
// class channels (100002 live scene 1, 100003 live scene 2) as its teacher, in fresh XDG
// folders. The window is closed, and the process's services stopped, after each test.
class FullScreenWidget;

class ClassWindowFixture : public ::testing::Test
{
protected:
	void SetUp() override;
	void TearDown() override;

	void SignIn(const char *channel, const char *account);
	// The window the sign-in answer asks for, initialised and shown with its scene.
	BasicMainWindow *OpenWindow();
	void CloseWindow();

	// Runs the action once, from the full-screen class view's own modal loop, as soon as
	// the view is shown and exposed; `watch` polls until then.
	static void WhenFullScreenShown(QTimer &watch,
					const std::function<void(FullScreenWidget *)> &action);
	// Ends the window's live, if it is live, with the end button. From then to the end of
	// the test the question it asks, or closing while live asks, is answered with Ok.
	void EndLive();
	// Names of the current scene's items whose source is of that id.
	QStringList ItemsOfKind(const char *id) const;
	// True once the window's chat page has loaded and painted something on the screen
	// (more than its blank ground), within timeoutMs: a picture of the window shows the
	// chat, not its spinner or a blank page.
	static bool WaitForChatPage(QWidget *window, int timeoutMs = 20000);

	LocalService service;
	std::unique_ptr<ScopedXdgRoots> roots;
	QPointer<BasicMainWindow> window;

private:
	std::unique_ptr<QTimer> okAnswer;
};
