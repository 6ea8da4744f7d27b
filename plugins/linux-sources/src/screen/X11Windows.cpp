/*
 * Finds windows and describes them from their X properties. The listing first collects window ids,
 * from the window manager's list or by walking the root's children, then describes each one and
 * drops those that vanished or have no title. Ids also travel as hexadecimal text, written and
 * parsed here.
 */
#include "X11Windows.h"

#include "XcbConnection.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace
{

// The property's bytes; empty when the window or the property is missing.
std::string ReadProperty(xcb_connection_t *c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
	// The length counts 32-bit units, so at most 16 KiB is read and anything longer is cut off.
	xcb_get_property_reply_t *reply = xcb_get_property_reply(
		c, xcb_get_property(c, 0, window, property, type, 0, 4096), nullptr);
	if (!reply)
		return std::string();
	std::string value(static_cast<const char *>(xcb_get_property_value(reply)),
			  size_t(xcb_get_property_value_length(reply)));
	free(reply);
	return value;
}

std::vector<xcb_window_t> ReadWindowList(xcb_connection_t *c, xcb_window_t root, xcb_atom_t property, bool &present)
{
	std::vector<xcb_window_t> windows;
	xcb_get_property_reply_t *reply = xcb_get_property_reply(
		c, xcb_get_property(c, 0, root, property, XCB_ATOM_WINDOW, 0, 16384), nullptr);
	// Tells a missing list from an empty one: an empty property of the right type still counts as
	// present, so the caller does not fall back.
	present = reply && reply->type == XCB_ATOM_WINDOW;
	if (present) {
		auto *ids = static_cast<xcb_window_t *>(xcb_get_property_value(reply));
		// The length is in bytes and an id takes four, so 12 bytes give three windows.
		windows.assign(ids, ids + xcb_get_property_value_length(reply) / 4);
	}
	free(reply);
	return windows;
}

std::vector<xcb_window_t> MappedTopLevels(xcb_connection_t *c, xcb_window_t root)
{
	std::vector<xcb_window_t> windows;
	xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
	if (!tree)
		return windows;
	xcb_window_t *children = xcb_query_tree_children(tree);
	int count = xcb_query_tree_children_length(tree);
	std::vector<xcb_get_window_attributes_cookie_t> cookies;
	// All requests go out before the first reply is awaited, which costs about one round trip
	// instead of one per child.
	for (int i = 0; i < count; ++i)
		cookies.push_back(xcb_get_window_attributes(c, children[i]));
	for (int i = 0; i < count; ++i) {
		xcb_get_window_attributes_reply_t *attributes = xcb_get_window_attributes_reply(c, cookies[i], nullptr);
		// Override-redirect windows, such as menus and tooltips, bypass the window manager, and
		// input-only windows have no pixels.
		if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE && !attributes->override_redirect &&
		    attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT)
			windows.push_back(children[i]);
		free(attributes);
	}
	free(tree);
	return windows;
}

std::string ProcessName(uint32_t pid)
{
	std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
	std::string name;
	std::getline(comm, name);
	return name;
}

} // namespace

std::string WindowInfo::IdText() const
{
	// The longest text is "0x", eight digits and the NUL, 11 bytes.
	char text[16];
	snprintf(text, sizeof(text), "0x%x", id);
	return text;
}

xcb_window_t ParseWindowId(const std::string &text)
{
	// Ten characters leave eight hex digits after the prefix, which is as much as a 32-bit id
	// holds.
	if (text.size() < 3 || text.size() > 10 || text.compare(0, 2, "0x") != 0)
		return 0;
	char *end = nullptr;
	unsigned long value = strtoul(text.c_str() + 2, &end, 16);
	return (end && *end == '\0') ? xcb_window_t(value) : 0;
}

bool DescribeWindow(XcbConnection &x, xcb_window_t window, WindowInfo &info)
{
	xcb_connection_t *c = x.Get();
	// The geometry itself is not used; a reply proves that the window still exists.
	xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
	if (!geometry)
		return false;
	free(geometry);
	info.id = window;
	info.title = ReadProperty(c, window, x.Atom("_NET_WM_NAME"), x.Atom("UTF8_STRING"));
	if (info.title.empty())
		info.title = ReadProperty(c, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
	std::string wmClass = ReadProperty(c, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
	// WM_CLASS holds two NUL-terminated strings, instance then class. "navigator\0Firefox\0"
	// splits after "navigator", and the loop below strips the last NUL, leaving "Firefox".
	size_t split = wmClass.find('\0');
	info.owner = split != std::string::npos ? wmClass.substr(split + 1) : std::string();
	while (!info.owner.empty() && info.owner.back() == '\0')
		info.owner.pop_back();
	if (info.owner.empty()) {
		std::string pid = ReadProperty(c, window, x.Atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
		// A CARDINAL property arrives as 32-bit data in host byte order; a missing one is empty
		// and leaves the owner blank.
		if (pid.size() == 4)
			info.owner = ProcessName(*reinterpret_cast<const uint32_t *>(pid.data()));
	}
	return true;
}

std::vector<WindowInfo> ListWindows(XcbConnection &x)
{
	std::vector<WindowInfo> windows;
	if (!x.Ok())
		return windows;
	bool managed = false;
	std::vector<xcb_window_t> ids = ReadWindowList(x.Get(), x.Root(), x.Atom("_NET_CLIENT_LIST"), managed);
	if (!managed)
		ids = MappedTopLevels(x.Get(), x.Root());
	for (xcb_window_t id : ids) {
		WindowInfo info;
		if (DescribeWindow(x, id, info) && !info.title.empty())
			windows.push_back(std::move(info));
	}
	return windows;
}
