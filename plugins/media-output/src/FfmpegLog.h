#pragma once

// Sends FFmpeg's warnings and errors to libobs's log under "[media-output]:" instead of
// the process's standard error; its chatter below warnings is left out. Safe to call
// more than once.
void RouteFfmpegLog();
