#pragma once

#include "CaptureImage.h"

#include <xcb/xcb.h>

#include <cstdint>

class XcbConnection;

// What changed on a drawable since the last look, through the X server's DAMAGE extension.
// Capture thread.
class ScreenDamage
{
public:
	// The bounding box of the changes to the drawable since the last call, in its own
	// coordinates (empty when nothing changed). False when that is not known: the first
	// call on a connection or for another drawable, or a server without the extension;
	// the caller then takes everything as changed.
	bool Take(XcbConnection &x, xcb_drawable_t drawable, CaptureRect &changed);

private:
	bool Follow(XcbConnection &x, xcb_drawable_t drawable);

	uint64_t connection = 0;
	xcb_drawable_t followed = 0;
	bool supported = false;
	uint32_t damage = 0;
	uint32_t region = 0;
};
