#pragma once

#include <xcb/xcb.h>

#include <string>
#include <vector>

class XcbConnection;

struct WindowInfo {
	xcb_window_t id = 0;
	std::string owner; // the window's class (WM_CLASS), else its process name
	std::string title;

	// "[owner] title", as the window list shows it.
	std::string DisplayName() const { return "[" + owner + "] " + title; }
	std::string IdText() const;
};

// The windows a user can capture: the window manager's _NET_CLIENT_LIST, or without a
// window manager the root's mapped top-level windows; windows without a title are left out.
std::vector<WindowInfo> ListWindows(XcbConnection &x);
// The title and owner of one window; false when it no longer exists.
bool DescribeWindow(XcbConnection &x, xcb_window_t window, WindowInfo &info);
// "0x1c00003" back to a window id; 0 for anything else.
xcb_window_t ParseWindowId(const std::string &text);
