/*
 * Puts one-colour windows on an X server and changes them for capture tests. The requests that
 * create, move, resize, repaint or destroy a window end in Sync, so a change has been handled by
 * the server once the call returns. WindowAnimation runs a second TestWindows on its own thread
 * and repaints by window id, which holds across connections to the same server.
 */
#include "TestWindows.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

TestWindows::TestWindows(const std::string &display)
{
	// xcb_connect returns an object even on failure, so the error check decides. On failure screen
	// stays null, and Create and AddChild read it: check Ok() first.
	connection = xcb_connect(display.empty() ? nullptr : display.c_str(), nullptr);
	if (!xcb_connection_has_error(connection))
		screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
}

TestWindows::~TestWindows()
{
	if (connection)
		xcb_disconnect(connection);
}

xcb_window_t TestWindows::Create(int16_t x, int16_t y, uint16_t width, uint16_t height, uint32_t rgb,
				 const std::string &title, const std::string &owner)
{
	xcb_window_t window = xcb_generate_id(connection);
	uint32_t values[] = {rgb};
	xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, x, y, width, height, 0,
			  XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
	if (!title.empty())
		xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
				    uint32_t(title.size()), title.data());
	// WM_CLASS is two null-terminated strings, so "KorvoTest" gives 9+1+9+1 = 20 bytes.
	std::string wmClass = owner + '\0' + owner + '\0';
	xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
			    uint32_t(wmClass.size()), wmClass.data());
	xcb_map_window(connection, window);
	Sync();
	return window;
}

xcb_window_t TestWindows::AddChild(xcb_window_t parent, int16_t x, int16_t y, uint16_t width, uint16_t height,
				   uint32_t rgb)
{
	xcb_window_t window = xcb_generate_id(connection);
	uint32_t values[] = {rgb};
	xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, parent, x, y, width, height, 0,
			  XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
	xcb_map_window(connection, window);
	Sync();
	return window;
}

void TestWindows::Move(xcb_window_t window, int16_t x, int16_t y)
{
	// The values must follow the mask's bit order, X before Y.
	uint32_t values[] = {uint32_t(x), uint32_t(y)};
	xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
	Sync();
}

void TestWindows::Repaint(xcb_window_t window, uint32_t rgb)
{
	uint32_t values[] = {rgb};
	xcb_change_window_attributes(connection, window, XCB_CW_BACK_PIXEL, values);
	// A new background pixel shows only after a clear; zero width and height reach to the window's
	// edges.
	xcb_clear_area(connection, 0, window, 0, 0, 0, 0);
	Sync();
}

void TestWindows::Resize(xcb_window_t window, uint16_t width, uint16_t height)
{
	uint32_t values[] = {width, height};
	xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
	Sync();
}

void TestWindows::Destroy(xcb_window_t window)
{
	xcb_destroy_window(connection, window);
	Sync();
}

void TestWindows::Sync()
{
	// Requests on a connection are handled in order, so this reply follows them all.
	free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

WindowAnimation::WindowAnimation(xcb_window_t window, int framesPerSecond,
				 const std::string &display)
{
	thread = std::thread([this, window, framesPerSecond, display] {
		TestWindows painter(display);
		for (uint32_t frame = 0; !stop.load(); ++frame) {
			// The offset peaks at 199 (0xC7), giving 0xD7E7F7, so no channel carries into the
			// next.
			painter.Repaint(window, 0x102030 + (frame % 200) * 0x010101);
			std::this_thread::sleep_for(std::chrono::milliseconds(1000 / framesPerSecond));
		}
	});
}

WindowAnimation::~WindowAnimation()
{
	stop = true;
	thread.join();
}
