#include "MainWindowFactory.h"
#include "BasicLiveHelper.h"
#include "LocalVideoView.h"
#include "MediaPlayerWidget.h"
#include "RudorEruzaMainWindow.h"
#include "ZovodaRidudMainWindow.h"

BasicMainWindow *CreateMainWindow(int liveScene)
{
	// The class-mode window's local view shows the media player bar from this factory.
	LocalVideoView::SetMediaPlayerFactory(&MediaPlayerWidget::Create);
	switch (liveScene) {
	case 0:
		return new BasicLiveHelper();
	case 1:
		return new ZovodaRidudMainWindow();
	case 2:
		return new RudorEruzaMainWindow();
	default:
		return nullptr;
	}
}

void InitMainWindow(BasicMainWindow *window)
{
	if (window)
		window->InitWindow();
}
