#pragma once

#include <obs.hpp>

class QImage;
class QRect;

// Sources of the views' tests and what they show.

// Registers "views_test_tone": a 1 kHz sine of "dbfs" (default -12) on "channels" (1 or 2),
// produced in real time on a thread of its own while "running" is true (default).
void RegisterViewTestSources();

// Hands `frames` frames of a 1 kHz sine of `dbfs` on `channels` channels to the source's
// audio at once, on the calling thread (volume meters see them before this returns).
void PushTone(obs_source_t *source, float dbfs, int channels, int frames = 480);

// A "views_test_tone" that stays silent until the test pushes audio with PushTone.
OBSSourceAutoRelease CreateQuietTone(const char *name);

// A source of the given id with one text setting.
OBSSourceAutoRelease CreateSourceWith(const char *id, const char *name, const char *key,
				      const char *value);
// The source module's Test Camera.
OBSSourceAutoRelease CreateTestCamera();

// A display draw callback (graphics thread) for an obs_source_t: the source fitted into
// the display, kept in proportion.
void DrawFitted(void *source, uint32_t cx, uint32_t cy);

// The Test Camera's moving colour bars in the area of a screenshot: several strongly
// coloured hues across its middle row.
bool ShowsColourBars(const QImage &shot, const QRect &area);
