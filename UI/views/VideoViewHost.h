#pragma once

class QWidget;

// What the video views and the participant list ask of the main window: the camera's
// mute (the window hides the camera at once and tells the room a little later), and the
// re-layout of the window's page when a tile container's tiles change. The mode main
// window implements it; without such a window (or no window at all) nothing happens.
// GUI thread.
class VideoViewHost
{
public:
	virtual void MuteLocalVideo(bool mute) { (void)mute; }
	virtual void OnVideoViewChange() {}

protected:
	~VideoViewHost() = default;
};

// The window as a video-view host; null when it is none (or there is no window).
VideoViewHost *AsVideoViewHost(QWidget *window);
// The application's main window as a video-view host.
VideoViewHost *GetVideoViewHost();
