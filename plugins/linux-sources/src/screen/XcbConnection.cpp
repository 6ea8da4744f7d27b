/*
 * Opens an xcb connection to the display libobs uses, picks the root window of the default screen
 * and probes the extensions once. After a failed connect the root stays 0 and both extension flags
 * stay false, so callers check Ok() first.
 */
#include "XcbConnection.h"

#include <obs-nix-platform.h>

#include <X11/Xlib.h>
#include <xcb/composite.h>
#include <xcb/shm.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace
{

// Counts up for each connection made; being atomic, it gives distinct serials even when threads
// connect at the same time.
std::atomic<uint64_t> lastSerial{0};

} // namespace

std::string XcbConnection::DisplayName()
{
	// The platform display is an Xlib Display only on this platform, so the cast depends on the
	// check.
	if (obs_get_nix_platform() == OBS_NIX_PLATFORM_X11_EGL) {
		auto *display = static_cast<Display *>(obs_get_nix_platform_display());
		if (display)
			return XDisplayString(display);
	}
	const char *env = getenv("DISPLAY");
	return env ? env : "";
}

XcbConnection::XcbConnection() : serial(++lastSerial)
{
	std::string name = DisplayName();
	int screenNumber = 0;
	connection = xcb_connect(name.empty() ? nullptr : name.c_str(), &screenNumber);
	if (xcb_connection_has_error(connection))
		return;
	xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
	for (int i = 0; it.rem && i < screenNumber; ++i)
		xcb_screen_next(&it);
	if (it.rem)
		root = it.data->root;

	xcb_shm_query_version_reply_t *shmReply =
		xcb_shm_query_version_reply(connection, xcb_shm_query_version(connection), nullptr);
	shm = shmReply != nullptr;
	free(shmReply);
	xcb_composite_query_version_reply_t *compositeReply = xcb_composite_query_version_reply(
		connection, xcb_composite_query_version(connection, 0, 2), nullptr);
	composite = compositeReply && (compositeReply->major_version > 0 || compositeReply->minor_version >= 2);
	free(compositeReply);
}

XcbConnection::~XcbConnection()
{
	if (connection)
		xcb_disconnect(connection);
}

xcb_atom_t XcbConnection::Atom(const char *name)
{
	// The 1 means only-if-exists: an atom nobody has interned comes back as XCB_ATOM_NONE instead
	// of being created.
	xcb_intern_atom_reply_t *reply =
		xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, uint16_t(strlen(name)), name), nullptr);
	xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
	free(reply);
	return atom;
}
