/*
 * Captures one top-level window by its id, or by owner and title when the id no longer serves.
 * Settings arrive through Update on another thread and are only stored and flagged; the capture
 * thread picks them up in Grab, so all requests on its connection come from one thread. Grab then
 * finds the window if none is held, asks its size, names its Composite pixmap when needed and
 * reads the picture. A lost window is forgotten and searched for again, at most once a second,
 * with black shown meanwhile.
 */
#include "CaptureSource.h"
#include "SourceKinds.h"
#include "X11Windows.h"
#include "XcbConnection.h"

#include <obs-module.h>
#include <util/platform.h>

#include <xcb/composite.h>

#include <cstdlib>

namespace
{

// The id finds the window directly; owner and title recognise it again under another id.
struct WindowTarget {
	std::string id;
	std::string owner;
	std::string title;
};

// One top-level window, followed as it moves and resizes. The window's own contents come
// from its Composite pixmap, so windows above it or parts off the screen do not matter.
// A closed window gives black until a window of the same owner and title appears.
class WindowCapture : public CaptureSource
{
public:
	WindowCapture(obs_source_t *source, obs_data_t *settings) : CaptureSource(source, "window_capture")
	{
		// The target must be stored before the thread starts, so that the first Grab already sees
		// it.
		Update(settings);
		StartThread();
	}
	~WindowCapture() override { StopThread(); }

	void Update(obs_data_t *settings)
	{
		std::lock_guard<std::mutex> lock(targetMutex);
		target.id = obs_data_get_string(settings, "window");
		target.owner = obs_data_get_string(settings, "owner_name");
		target.title = obs_data_get_string(settings, "window_name");
		targetChanged = true;
	}

protected:
	// Capture thread: the whole window every time.
	GrabResult Grab(XcbConnection &x, CaptureImage &image, const CaptureRect &, bool) override
	{
		// The pixmap belonged to the earlier connection, so it is dropped here without a free
		// request on the new one.
		if (&x != connection) {
			connection = &x;
			window = 0;
			pixmap = 0;
		}
		WindowTarget wanted;
		{
			std::lock_guard<std::mutex> lock(targetMutex);
			if (targetChanged) {
				// Undoes the pixmap and redirection of the old window and clears the search delay,
				// so the new target is looked for in this same call.
				ForgetWindow(x);
				targetChanged = false;
			}
			// A copy lets the X requests below run without the lock, so Update does not wait for
			// the server.
			wanted = target;
		}
		if (!window && !FindWindow(x, wanted))
			return GrabResult::Failed;

		xcb_get_geometry_reply_t *geometry =
			xcb_get_geometry_reply(x.Get(), xcb_get_geometry(x.Get(), window), nullptr);
		if (!geometry) {
			log.Report(LOG_INFO, "window '" + wanted.title + "' closed; black until it returns");
			ForgetWindow(x);
			return GrabResult::Failed;
		}
		uint16_t width = geometry->width, height = geometry->height;
		free(geometry);

		// Without Composite the window itself is read, and then windows covering it do matter.
		xcb_drawable_t drawable = window;
		if (x.HasComposite()) {
			// A named pixmap keeps the size it had when it was named, while the server gives a
			// resized window a new one. A window going from 800x600 to 1024x768 therefore needs a
			// new name.
			if (!pixmap || width != pixmapWidth || height != pixmapHeight) {
				if (pixmap)
					xcb_free_pixmap(x.Get(), pixmap);
				pixmap = xcb_generate_id(x.Get());
				xcb_void_cookie_t named = xcb_composite_name_window_pixmap_checked(x.Get(), window, pixmap);
				if (xcb_generic_error_t *error = xcb_request_check(x.Get(), named)) {
					free(error); // not viewable (unmapped or minimised)
					// The request failed, so there is no pixmap to free. The window is kept, and
					// each later Grab tries to name it again.
					pixmap = 0;
					return GrabResult::Failed;
				}
				pixmapWidth = width;
				pixmapHeight = height;
			}
			drawable = pixmap;
		}
		if (!image.Grab(x, drawable, 0, 0, width, height)) {
			if (pixmap) { // a resize between the geometry and the grab: name it again
				xcb_free_pixmap(x.Get(), pixmap);
				pixmap = 0;
			}
			return GrabResult::Failed;
		}
		log.Report(LOG_INFO, "capturing window '" + wanted.title + "'");
		return GrabResult::Grabbed;
	}

private:
	bool FindWindow(XcbConnection &x, const WindowTarget &wanted)
	{
		uint64_t now = os_gettime_ns();
		// Grab comes here at the canvas rate while no window is held; at 60 frames a second, about
		// 59 of 60 calls end here.
		if (now < nextSearch)
			return false;
		nextSearch = now + 1000000000ull;

		xcb_window_t candidate = 0;
		WindowInfo info;
		xcb_window_t byId = ParseWindowId(wanted.id);
		// The id must still describe a window. It is then taken if no title is wanted, if owner
		// and title match, or if no window has been found yet. The match matters later, as the X
		// server can give a closed window's id to another one.
		if (byId && DescribeWindow(x, byId, info) &&
		    (wanted.title.empty() || (info.owner == wanted.owner && info.title == wanted.title) || !everFound))
			candidate = byId;
		if (!candidate) {
			for (const WindowInfo &listed : ListWindows(x)) {
				// With several windows of the same owner and title, the first in the list wins.
				if (listed.owner == wanted.owner && listed.title == wanted.title) {
					candidate = listed.id;
					break;
				}
			}
		}
		if (!candidate) {
			log.Report(LOG_INFO, "window '[" + wanted.owner + "] " + wanted.title + "' is not open");
			return false;
		}
		window = candidate;
		everFound = true;
		// Redirection gives the window its own off-screen storage, without which its pixmap cannot
		// be named. In automatic mode the server still paints the window on the screen.
		if (x.HasComposite())
			xcb_composite_redirect_window(x.Get(), window, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
		return true;
	}

	void ForgetWindow(XcbConnection &x)
	{
		if (pixmap)
			xcb_free_pixmap(x.Get(), pixmap);
		if (window && x.HasComposite())
			xcb_composite_unredirect_window(x.Get(), window, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
		// These requests have no replies, and Grab may return without sending another, so they are
		// pushed out now.
		xcb_flush(x.Get());
		window = 0;
		pixmap = 0;
		// Lets the next FindWindow search at once instead of waiting out the second.
		nextSearch = 0;
	}

	// Guards the target and its changed flag, which Update writes and Grab reads.
	std::mutex targetMutex;
	WindowTarget target;
	bool targetChanged = false;

	// Capture thread only.
	const XcbConnection *connection = nullptr;
	xcb_window_t window = 0;
	xcb_pixmap_t pixmap = 0;
	uint16_t pixmapWidth = 0;
	uint16_t pixmapHeight = 0;
	uint64_t nextSearch = 0;
	// Set at the first window found and not cleared; from then on an id alone no longer suffices
	// when a title is wanted.
	bool everFound = false;
};

const char *WindowName(void *)
{
	return obs_module_text("WindowCapture");
}

// Entries are "[owner] title" with the window id ("0x…") as the value.
obs_properties_t *WindowProperties(void *)
{
	obs_properties_t *props = obs_properties_create();
	obs_property_t *list = obs_properties_add_list(props, "window", obs_module_text("Window"),
						       OBS_COMBO_TYPE_LIST, OBS_COMBO_FORMAT_STRING);
	// The list uses a connection of its own, as the capture thread's is local to that thread.
	XcbConnection x;
	for (const WindowInfo &window : ListWindows(x))
		obs_property_list_add_string(list, window.DisplayName().c_str(), window.IdText().c_str());
	return props;
}

void WindowDefaults(obs_data_t *settings)
{
	obs_data_set_default_string(settings, "window", "");
	obs_data_set_default_string(settings, "owner_name", "");
	obs_data_set_default_string(settings, "window_name", "");
}

} // namespace

void RegisterWindowCapture()
{
	obs_source_info info = {};
	info.id = "window_capture";
	SetCaptureCallbacks<WindowCapture>(info);
	// Custom draw tells libobs not to start an effect around the render callback, since Render
	// runs its own effect loops.
	info.output_flags = OBS_SOURCE_VIDEO | OBS_SOURCE_CUSTOM_DRAW;
	info.icon_type = OBS_ICON_TYPE_WINDOW_CAPTURE;
	info.get_name = WindowName;
	info.get_defaults = WindowDefaults;
	info.get_properties = WindowProperties;
	obs_register_source(&info);
}
