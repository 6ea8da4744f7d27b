#include "MainWindowFactory.h"
#include "PlaceholderMainWindow.h"

// Until the mode windows are built, a placeholder that names the window it stands for.
QWidget *CreateMainWindow(int liveScene)
{
	if (liveScene < 0 || liveScene > 2)
		return nullptr;
	return new PlaceholderMainWindow(liveScene);
}

void InitMainWindow(QWidget *window)
{
	if (auto *placeholder = qobject_cast<PlaceholderMainWindow *>(window))
		placeholder->InitWindow();
}
