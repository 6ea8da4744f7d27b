#pragma once

#include "TextRasterizer.h"

#include <QImage>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

// Draws a text source's pictures. A change asked for later is drawn on a thread of the
// drawer's own, so the thread that asks (libobs's video thread) never waits for a long
// text to be drawn: only the latest style asked for is drawn, and the picture before it
// stays shown until the new one is ready.
class TextDrawer
{
public:
	TextDrawer() = default;
	// Waits for a picture being drawn, then ends the drawing thread.
	~TextDrawer();
	TextDrawer(const TextDrawer &) = delete;
	TextDrawer &operator=(const TextDrawer &) = delete;

	// Any thread, before any Ask: draws the style on the calling thread (the source's first
	// picture).
	void DrawNow(const TextStyle &style);
	// Any thread: has the style drawn on the drawing thread, unless it is the style last
	// asked for. Returns at once.
	void Ask(const TextStyle &style);
	// Graphics thread: the picture drawn since the last call, if one was.
	bool TakePicture(QImage &picture);
	// Any thread: how many pictures were drawn.
	long long Drawn();

private:
	// The drawing thread.
	void Run();
	void Keep(QImage picture);

	std::mutex mutex;
	std::condition_variable wake;
	TextStyle asked;
	bool hasAsked = false;
	uint64_t askedSerial = 0;
	uint64_t drawingSerial = 0;
	bool stopping = false;
	QImage picture; // drawn, not yet taken
	bool hasPicture = false;
	long long drawn = 0;
	std::thread thread; // started at the first change asked for
};
