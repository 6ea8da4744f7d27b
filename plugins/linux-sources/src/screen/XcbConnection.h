#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <string>

// One connection to the X server libobs renders on, owned by the thread that uses it.
class XcbConnection
{
public:
	XcbConnection();
	~XcbConnection();
	XcbConnection(const XcbConnection &) = delete;
	XcbConnection &operator=(const XcbConnection &) = delete;

	bool Ok() const { return connection && !xcb_connection_has_error(connection); }
	xcb_connection_t *Get() const { return connection; }
	xcb_window_t Root() const { return root; }
	xcb_atom_t Atom(const char *name);

	// Tells this connection from every other of the process, also one made later at the
	// same address.
	uint64_t Serial() const { return serial; }

	bool HasShm() const { return shm; }
	bool HasComposite() const { return composite; }

	// The display name libobs was given (or $DISPLAY).
	static std::string DisplayName();

private:
	uint64_t serial;
	xcb_connection_t *connection = nullptr;
	xcb_window_t root = 0;
	bool shm = false;
	bool composite = false;
};
