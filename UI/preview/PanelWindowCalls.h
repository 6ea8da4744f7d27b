#pragma once

class QWidget;

// The main window as the scene and source panel and the property panels know it: the
// application's main-window pointer. They reach it as a SourcePanelHost (SourcePanelHost.h).
// GUI thread.
QWidget *PanelMainWindow();
