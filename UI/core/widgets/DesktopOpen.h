#pragma once

class QUrl;
class QWidget;

// Hands a web address or a local file or folder to the desktop's default program. When no
// program can be started for it (no browser, no file manager), a warning tip over
// tipParent says so and names what was to be opened, whose whole text its context menu
// copies; false then. GUI thread.
bool OpenOnDesktop(const QUrl &url, QWidget *tipParent);
