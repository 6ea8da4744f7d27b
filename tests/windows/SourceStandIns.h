#pragma once

#include <string>
#include <vector>

// Outside source and filter kinds that no module of ours provides yet, registered by the
// test program before the engine loads our modules (a module's own kind of the same id is
// then refused, so the tests see the same kinds on every machine):
//   "ffmpeg_source"   media: settings "local_file", "isPlay"; procedure "play" (bool
//                     "status") stores "isPlay" and is recorded
//   "document_source" documents: settings "file_id", "local_file", "doc_type", "doc_count"
//   "color_filter", "scroll_filter": video filters that pass the picture through
// Each source draws a flat 320 x 180 rectangle.
void RegisterSourceStandIns();

// The "play" calls the media stand-in received, as "true" / "false", oldest first.
std::vector<std::string> MediaPlayCalls();
void ClearMediaPlayCalls();
