/*
 * Asks the X server for its monitor layout over a borrowed connection and always hands back a
 * usable list once that connection works. Each request waits for its reply, which the caller must
 * free. A dead connection gives an empty list, while missing monitor data leads to a single entry
 * spanning the root window.
 */
#include "X11Monitors.h"

#include "XcbConnection.h"

#include <xcb/randr.h>

#include <algorithm>
#include <cstdlib>

namespace
{

std::string AtomName(xcb_connection_t *c, xcb_atom_t atom)
{
	xcb_get_atom_name_reply_t *reply = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr);
	if (!reply)
		return std::string();
	// The atom name in the reply has no terminating NUL, so the length must be passed along.
	std::string name(xcb_get_atom_name_name(reply), size_t(xcb_get_atom_name_name_length(reply)));
	free(reply);
	return name;
}

MonitorInfo WholeScreen(XcbConnection &x)
{
	MonitorInfo screen;
	screen.name = "screen";
	screen.primary = true;
	xcb_get_geometry_reply_t *geometry =
		xcb_get_geometry_reply(x.Get(), xcb_get_geometry(x.Get(), x.Root()), nullptr);
	if (geometry) {
		screen.width = geometry->width;
		screen.height = geometry->height;
		free(geometry);
	}
	return screen;
}

} // namespace

std::vector<MonitorInfo> ListMonitors(XcbConnection &x)
{
	std::vector<MonitorInfo> monitors;
	if (!x.Ok())
		return monitors;
	xcb_connection_t *c = x.Get();
	xcb_randr_query_version_reply_t *version =
		xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr);
	// Server 1.4 fails this test and 1.5 or 1.6 passes; a null version reply fails too.
	bool hasMonitors = version && (version->major_version > 1 || version->minor_version >= 5);
	free(version);
	if (hasMonitors) {
		// The final 1 asks for active monitors only.
		xcb_randr_get_monitors_reply_t *reply =
			xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, x.Root(), 1), nullptr);
		if (reply) {
			for (auto it = xcb_randr_get_monitors_monitors_iterator(reply); it.rem;
			     xcb_randr_monitor_info_next(&it)) {
				MonitorInfo monitor;
				monitor.name = AtomName(c, it.data->name);
				monitor.x = it.data->x;
				monitor.y = it.data->y;
				monitor.width = it.data->width;
				monitor.height = it.data->height;
				monitor.primary = it.data->primary;
				if (monitor.width && monitor.height)
					monitors.push_back(monitor);
			}
			free(reply);
		}
	}
	if (monitors.empty())
		monitors.push_back(WholeScreen(x));
	// A stable partition keeps the server's order within both groups: A, B (primary), C becomes B,
	// A, C.
	std::stable_partition(monitors.begin(), monitors.end(), [](const MonitorInfo &m) { return m.primary; });
	return monitors;
}
