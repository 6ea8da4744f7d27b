#pragma once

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

// The "play_changed" handler of a widget (connected with the widget as a QObject pointer),
// on the thread that emits the signal: invokes the widget's slot OnPlayStatus(bool) with
// the new state (queued onto the widget's thread).
void MediaPlayChangedToWidget(void *widget, calldata_t *params);
