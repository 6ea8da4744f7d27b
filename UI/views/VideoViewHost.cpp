/*
 * Casts windows at run time, so a null or unrelated window yields null.
 */
#include "VideoViewHost.h"
#include "OBSApp.h"

#include <QWidget>

VideoViewHost *AsVideoViewHost(QWidget *window)
{
	return dynamic_cast<VideoViewHost *>(window);
}

VideoViewHost *GetVideoViewHost()
{
	return App() ? AsVideoViewHost(App()->GetMainWindow()) : nullptr;
}
