#include "PanelWindowCalls.h"
#include "OBSApp.h"

#include <QWidget>

QWidget *PanelMainWindow()
{
	return App() ? App()->GetMainWindow() : nullptr;
}
