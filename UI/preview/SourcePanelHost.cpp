/*
 * Finds the panel-host side of a window by a run-time cast and runs calls on it, at once or from
 * the event loop. A null window, or one that is no host, gives null, and the call is skipped.
 */
#include "SourcePanelHost.h"
#include "PanelWindowCalls.h"
#include "ThreadCalls.h"

#include <QPointer>
#include <QWidget>

SourcePanelHost *AsSourcePanelHost(QWidget *window)
{
	return dynamic_cast<SourcePanelHost *>(window);
}

SourcePanelHost *GetSourcePanelHost()
{
	return AsSourcePanelHost(PanelMainWindow());
}

void CallPanelHost(QWidget *window, const std::function<void(SourcePanelHost &)> &call)
{
	if (SourcePanelHost *host = AsSourcePanelHost(window))
		call(*host);
}

void CallPanelHostLater(QWidget *window, std::function<void(SourcePanelHost &)> call)
{
	if (!window)
		return;
	// The window is the call's context: gone first, the call is dropped.
	CallLater(window, [window, call = std::move(call)] { CallPanelHost(window, call); });
}
