#pragma once

#include <obs.hpp>

// Sources of the views' tests, registered with libobs by RegisterViewTestSources:
// - "views_test_pattern": 320 x 180 of eight vertical colour bars (BarColour).
// - "views_test_tone": a 1 kHz sine of "dbfs" (default -12) on "channels" (1 or 2),
//   produced in real time on a thread of its own while "running" is true (default).
void RegisterViewTestSources();

// 0xRRGGBB of bar i (0..7): white, yellow, cyan, green, magenta, red, blue, black.
uint32_t BarColour(int index);

// Hands `frames` frames of a 1 kHz sine of `dbfs` on `channels` channels to the source's
// audio at once, on the calling thread (volume meters see them before this returns).
void PushTone(obs_source_t *source, float dbfs, int channels, int frames = 480);

// A source of one of the ids above, created and owned by the caller.
OBSSourceAutoRelease CreateTestSource(const char *id, const char *name, obs_data_t *settings = nullptr);
// A "views_test_tone" that stays silent until the test pushes audio with PushTone.
OBSSourceAutoRelease CreateQuietTone(const char *name);
