#pragma once

#include "MediaWindowStandIn.h"
#include "QStringPrinter.h"
#include "ScopedXdgRoots.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <string>

class LiveCoreEngine;
class MediaManagerDialog;

// The play-list and the player bar over the real engine on libobs (X display) with our
// source module, in a class-mode stand-in window that the application object names as its
// main window; fresh XDG folders per test. Clips are made once per program.
class PlayListFixture : public ::testing::Test
{
protected:
	static void SetUpTestSuite();
	static void TearDownTestSuite();
	void SetUp() override;
	void TearDown() override;

	// A new stand-in window (a program start) with the account.
	void OpenWindow(const std::string &account = "100001");
	void CloseWindow();
	static void Drain();

	// A clip of that many seconds at 320 x 180 (made once per name).
	static QString Clip(const QString &name, double seconds = 1.0);
	// A path in the clip folder where no file is.
	static QString Missing(const QString &name);

	// A media item in the current scene as the main window adds it; the window shows its
	// player from the engine's event.
	OBSSceneItem AddMedia(const QString &file, bool play);

	// The "local_file" of the current scene's media item; empty without one.
	QString PlayingFile() const;

	// The paths of the dialog's rows, in order (empty for the placeholder row).
	static QStringList Rows(MediaManagerDialog *dialog);
	// Adds files as a drop from a file manager onto the dialog.
	static void DropFiles(MediaManagerDialog *dialog, const QStringList &paths);
	// Answers the next message box that opens with its OK (true) or Cancel button; `asked`
	// counts the boxes answered so.
	void AnswerNextBox(bool ok);
	int asked = 0;

	std::unique_ptr<ScopedXdgRoots> roots;
	std::unique_ptr<MediaWindowStandIn> window;
	LiveCoreEngine *engine = nullptr;
	static QTemporaryDir *clips;

private:
	void WatchBoxes();

	std::unique_ptr<QTimer> boxWatch;
	int answer = -1;
	int unexpectedBoxes = 0;
};
