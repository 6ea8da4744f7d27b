#pragma once

#include <QWidget>

// Stands in for the mode main window of a live scene until the mode windows exist: a
// plain window, marked as a placeholder, that names the mode and the window class it
// stands for (property "modeClass") and the signed-in channel. Closing it ends the room
// as the main windows do.
class PlaceholderMainWindow : public QWidget
{
	Q_OBJECT

public:
	explicit PlaceholderMainWindow(int liveScene, QWidget *parent = nullptr);

	// Builds the text from the login data and shows the window.
	void InitWindow();

protected:
	void closeEvent(QCloseEvent *event) override;

private:
	int liveScene;
	bool closed = false;
};
