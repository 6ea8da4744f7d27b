#include "RudorEruzaMainWindow.h"

RudorEruzaMainWindow::RudorEruzaMainWindow(QWidget *parent) : BasicLiveHelper(parent) {}

void RudorEruzaMainWindow::InitWindow()
{
	BasicLiveHelper::InitWindow();
	// The overlay the player bar lies in.
	if (BasicPreview *preview = GetPreview())
		preview->CreateFloatWidgets();
}

void RudorEruzaMainWindow::OnAddSceneItem(OBSSceneItem item)
{
	BasicLiveHelper::OnAddSceneItem(item);
	BasicPreview *preview = GetPreview();
	if (preview && IsMediaItem(item))
		preview->ShowMediaPlayer(item);
}

void RudorEruzaMainWindow::OnRemoveSceneItem(OBSSceneItem item)
{
	BasicLiveHelper::OnRemoveSceneItem(item);
	BasicPreview *preview = GetPreview();
	if (preview && IsMediaItem(item))
		preview->HideMediaPlayer(item);
}
