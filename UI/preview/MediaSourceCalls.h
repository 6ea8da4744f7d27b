#pragma once

#include "ThreadCalls.h"

#include <QString>

#include <obs.h>

// The media source's procedures ("ffmpeg_source"), as the media panel and the player bar
// call them. Times are milliseconds.

void MediaPlay(proc_handler_t *procedures, bool play);
// Stops and goes back to the start.
void MediaStop(proc_handler_t *procedures);
void MediaSeek(proc_handler_t *procedures, long long ms);
void MediaSetLoop(proc_handler_t *procedures, bool loop);
// 0 once the file has ended without looping.
long long MediaProgress(proc_handler_t *procedures);
// The length; `start` gets where the file starts (never below 0).
long long MediaDuration(proc_handler_t *procedures, long long &start);

// The file a media source plays and whether it plays, from its settings ("local_file",
// "isPlay").
void MediaSettingsState(obs_source_t *source, QString &path, bool &isPlay);

// The "play_changed" handler of a widget (connected with the widget as its data), on the
// thread that emits the signal: calls the widget's OnPlayStatus(bool) with the new state
// on the widget's thread.
template <typename Widget> void MediaPlayChangedToWidget(void *data, calldata_t *params)
{
	auto *widget = static_cast<Widget *>(data);
	const bool playing = calldata_bool(params, "status");
	CallOnThreadOf(widget, [widget, playing] { widget->OnPlayStatus(playing); });
}
