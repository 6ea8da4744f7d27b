#pragma once

#include <QGenericArgument>
#include <Qt>

class QObject;
class QWidget;

// The scene and source panel's calls into the main window. The panel knows the window
// only as the application's main-window pointer and reaches its slots by name, so a window
// without such a slot (or no window at all) ignores the call. GUI thread.
QWidget *PanelMainWindow();
void InvokeMainWindow(const char *slot, Qt::ConnectionType type,
		      QGenericArgument a0 = QGenericArgument(),
		      QGenericArgument a1 = QGenericArgument());
// The same call on any receiver, for dialogs that answer their parent window.
void InvokeNamed(QObject *receiver, const char *slot, Qt::ConnectionType type,
		 QGenericArgument a0 = QGenericArgument(),
		 QGenericArgument a1 = QGenericArgument());
