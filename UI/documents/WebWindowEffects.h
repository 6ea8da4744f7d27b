#pragma once

class QWidget;

// Shakes the widget by two pixels around its position for 300 ms.
void ShakeWindow(QWidget *window);
// Draws the user's attention to the program's main window; nothing before it exists.
void FlashMainWindow();
// Shows a web dialog over the main window's centre (the main window's own placement of
// floating pages); centred on its screen when there is no main window to place it.
void ShowOverMainWindow(QWidget *dialog);
