/*
 * Keeps one damage object on one drawable and reports the bounding box of what was drawn there
 * since the previous call. Take starts with Follow when the connection or drawable is new, or when
 * no damage object exists, and then returns false so that the caller reads everything. After that,
 * each call moves the collected damage into a reusable server-side region and fetches it. Callers
 * should read the pixels after Take, so that drawing during the read is reported next time.
 */
#include "ScreenDamage.h"

#include "XcbConnection.h"

#include <xcb/damage.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <cstdlib>

bool ScreenDamage::Follow(XcbConnection &x, xcb_drawable_t drawable)
{
	xcb_connection_t *c = x.Get();
	if (connection == x.Serial()) {
		// The same connection: only the drawable changed.
		if (supported && damage)
			xcb_damage_destroy(c, damage);
	} else {
		connection = x.Serial();
		// The ids of the old connection mean nothing on this one, so they are dropped without a
		// destroy request.
		region = 0;
		xcb_xfixes_query_version_reply_t *fixes = xcb_xfixes_query_version_reply(
			c, xcb_xfixes_query_version(c, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION),
			nullptr);
		xcb_damage_query_version_reply_t *version = xcb_damage_query_version_reply(
			c, xcb_damage_query_version(c, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
			nullptr);
		// Region objects came with version 2 of XFIXES. The version queries are also required by
		// both extensions before other requests are made.
		supported = fixes && fixes->major_version >= 2 && version;
		free(fixes);
		free(version);
		if (supported) {
			region = xcb_generate_id(c);
			xcb_xfixes_create_region(c, region, 0, nullptr);
		}
	}
	followed = drawable;
	damage = 0;
	if (!supported)
		return false;
	damage = xcb_generate_id(c);
	xcb_void_cookie_t created =
		xcb_damage_create_checked(c, damage, drawable, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
	if (xcb_generic_error_t *error = xcb_request_check(c, created)) {
		free(error);
		// With no damage object, the next Take comes back here and tries again.
		damage = 0;
		return false;
	}
	return true;
}

bool ScreenDamage::Take(XcbConnection &x, xcb_drawable_t drawable, CaptureRect &changed)
{
	changed = CaptureRect();
	if (connection != x.Serial() || drawable != followed || !damage) {
		// From here on changes are followed; this look takes everything.
		Follow(x, drawable);
		return false;
	}
	xcb_connection_t *c = x.Get();
	// The notices of non-empty damage are not needed: each look asks for the region.
	while (xcb_generic_event_t *event = xcb_poll_for_event(c))
		free(event);
	// With no repair region given, the server moves all the damage into the region and empties the
	// damage object in one step, so no change falls between two looks.
	xcb_damage_subtract(c, damage, XCB_NONE, region);
	xcb_xfixes_fetch_region_reply_t *reply =
		xcb_xfixes_fetch_region_reply(c, xcb_xfixes_fetch_region(c, region), nullptr);
	// The damage may already have been emptied, but returning false makes the caller read
	// everything, so nothing is missed.
	if (!reply)
		return false;
	if (xcb_xfixes_fetch_region_rectangles_length(reply) > 0) {
		const xcb_rectangle_t extents = reply->extents;
		// Cuts off what lies left of or above the origin, as CaptureRect is unsigned: x -5 with
		// width 20 gives left 0, right 15 and width 15.
		const int left = std::max<int>(extents.x, 0), top = std::max<int>(extents.y, 0);
		const int right = extents.x + extents.width, bottom = extents.y + extents.height;
		if (right > left && bottom > top)
			changed = CaptureRect{uint16_t(left), uint16_t(top), uint16_t(right - left),
					      uint16_t(bottom - top)};
	}
	free(reply);
	return true;
}
