#pragma once

#include <obs.hpp>

class QString;

// The play-list's modes: what follows when a file ends.
enum MediaPlayMode {
	PlayModeSingle = 0, // nothing
	PlayModeRepeat = 1, // the same file again
	PlayModeOrder = 2,  // the next row, until the last
	PlayModeCircle = 3, // the next row, round the list
};

// What the media play-list dialog asks of the main window that owns it: the current
// scene, and the media item of that scene (one "ffmpeg_source" item per scene), which the
// window plays, replaces and removes. The mode main window implements it beside
// SourcePanelHost; a parent that does not leaves the dialog without a scene (it shows the
// empty list) and with nothing to play. GUI thread.
class MediaManagerHost
{
public:
	virtual OBSSource GetCurrentSceneSource() = 0;
	// The current scene's media item's "local_file" and "isPlay"; both left as they are
	// when the scene has no media item.
	virtual void GetMediaState(QString &path, bool &isPlay) = 0;
	// Same file or play false: plays or pauses the media item. Another file with play
	// true: the item plays that file instead, keeping its place, geometry and name; no
	// item: one is added.
	virtual void PlayMedia(const QString &path, bool play) = 0;
	// Removes the current scene's media item, if any.
	virtual void RemoveMediaItem() = 0;

protected:
	~MediaManagerHost() = default;
};
