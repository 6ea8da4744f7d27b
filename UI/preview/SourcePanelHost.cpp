#include "SourcePanelHost.h"
#include "PanelWindowCalls.h"

#include <QWidget>

SourcePanelHost *GetSourcePanelHost()
{
	return dynamic_cast<SourcePanelHost *>(PanelMainWindow());
}
