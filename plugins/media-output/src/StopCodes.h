#pragma once

#include <string>

// The libobs stop code (OBS_OUTPUT_*) for a libavformat error, by the step that failed.
// A full disk is OBS_OUTPUT_NO_SPACE wherever it happens.
int StopCodeForFileOpen(int averror);
int StopCodeForFileWrite(int averror);
// Before the server took the stream: no server (connect failed) or a refused publish.
int StopCodeForConnect(int averror);

// libavformat's text for an error code.
std::string AvErrorText(int averror);
