#pragma once

#include <xcb/xcb.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

// Plain X windows filled with one colour, for capture tests: the server paints their
// background itself, so they need no event loop.
class TestWindows
{
public:
	// On the display named, or on $DISPLAY's when none is.
	explicit TestWindows(const std::string &display = std::string());
	~TestWindows();
	bool Ok() const { return connection && !xcb_connection_has_error(connection); }

	xcb_window_t Create(int16_t x, int16_t y, uint16_t width, uint16_t height, uint32_t rgb,
			    const std::string &title = std::string(), const std::string &owner = "KorvoTest");
	xcb_window_t AddChild(xcb_window_t parent, int16_t x, int16_t y, uint16_t width, uint16_t height, uint32_t rgb);
	void Move(xcb_window_t window, int16_t x, int16_t y);
	void Resize(xcb_window_t window, uint16_t width, uint16_t height);
	// Fills the window with another colour.
	void Repaint(xcb_window_t window, uint32_t rgb);
	void Destroy(xcb_window_t window);
	// Round trip: everything sent so far has reached the server.
	void Sync();

private:
	xcb_connection_t *connection = nullptr;
	xcb_screen_t *screen = nullptr;
};

// A window that plays: repainted in another colour every frame, on a thread and X
// connection of its own (to the display named, or $DISPLAY's), until this goes.
class WindowAnimation
{
public:
	WindowAnimation(xcb_window_t window, int framesPerSecond,
			const std::string &display = std::string());
	~WindowAnimation();
	WindowAnimation(const WindowAnimation &) = delete;
	WindowAnimation &operator=(const WindowAnimation &) = delete;

private:
	std::atomic<bool> stop{false};
	std::thread thread;
};
