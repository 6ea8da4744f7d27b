#pragma once

class QWidget;

// Shakes the widget by two pixels around its position for 300 ms; a shake already under
// way is left to finish, so repeated calls do not move the widget away.
void ShakeWindow(QWidget *window);
// Draws the user's attention to the program's main window; nothing before it exists.
void FlashMainWindow();
// Shows a web dialog over the main window's centre (the main window's own placement of
// floating pages); centred on its screen when there is no main window to place it.
void ShowOverMainWindow(QWidget *dialog);
// The same over the given main window.
void ShowOverWindow(QWidget *dialog, QWidget *mainWindow);
