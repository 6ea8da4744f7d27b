#include "CaptureSource.h"
#include "ScreenDamage.h"
#include "SourceKinds.h"
#include "X11Monitors.h"
#include "XcbConnection.h"

#include <obs-module.h>
#include <util/platform.h>

#include <algorithm>

namespace
{

// One RandR monitor of the X screen, chosen by its place in the monitor list.
class MonitorCapture : public CaptureSource
{
public:
	MonitorCapture(obs_source_t *source, obs_data_t *settings) : CaptureSource(source, "monitor_capture")
	{
		Update(settings);
		StartThread();
	}
	~MonitorCapture() override { StopThread(); }

	void Update(obs_data_t *settings) { monitorIndex = obs_data_get_int(settings, "monitor"); }

protected:
	// Capture thread. The monitor list is read again every two seconds, so a monitor that
	// is added, moved or removed is followed. Only what changed on the screen since the
	// last look is grabbed: on a still screen nothing is.
	GrabResult Grab(XcbConnection &x, CaptureImage &image, const CaptureRect &carry,
			bool whole) override
	{
		uint64_t now = os_gettime_ns();
		if (x.Serial() != listedOn || now >= nextListing) {
			monitors = ListMonitors(x);
			listedOn = x.Serial();
			nextListing = now + 2000000000ull;
		}
		long long index = monitorIndex.load();
		if (index < 0 || size_t(index) >= monitors.size()) {
			log.Report(LOG_WARNING, "monitor " + std::to_string(index) + " does not exist (" +
							std::to_string(monitors.size()) + " monitors)");
			return GrabResult::Failed;
		}
		const MonitorInfo &monitor = monitors[size_t(index)];
		CaptureRect changed;
		const bool known = damage.Take(x, x.Root(), changed);
		const CaptureRect all{0, 0, monitor.width, monitor.height};
		const bool same = index == grabbedIndex && monitor.x == grabbed.x &&
				  monitor.y == grabbed.y && monitor.width == grabbed.width &&
				  monitor.height == grabbed.height;
		CaptureRect part = all;
		if (known && same && !whole) {
			part = OnMonitor(changed, monitor);
			part.Unite(carry);
			if (part.Empty())
				return GrabResult::Unchanged;
		}
		if (!image.GrabPart(x, x.Root(), monitor.x, monitor.y, monitor.width, monitor.height,
				    part)) {
			log.Report(LOG_WARNING, "cannot read monitor " + std::to_string(index));
			grabbedIndex = -1;
			return GrabResult::Failed;
		}
		grabbedIndex = index;
		grabbed = monitor;
		log.Report(LOG_INFO, "capturing monitor " + std::to_string(index) + " (" + monitor.name + ", " +
					     std::to_string(monitor.width) + "x" + std::to_string(monitor.height) + ")");
		return GrabResult::Grabbed;
	}

private:
	// The part of a change on the screen that falls on the monitor, in its coordinates.
	static CaptureRect OnMonitor(const CaptureRect &changed, const MonitorInfo &monitor)
	{
		const int left = std::max<int>(changed.x, monitor.x);
		const int top = std::max<int>(changed.y, monitor.y);
		const int right = std::min<int>(changed.x + changed.width, monitor.x + monitor.width);
		const int bottom = std::min<int>(changed.y + changed.height, monitor.y + monitor.height);
		if (right <= left || bottom <= top)
			return CaptureRect();
		return CaptureRect{uint16_t(left - monitor.x), uint16_t(top - monitor.y),
				   uint16_t(right - left), uint16_t(bottom - top)};
	}

	std::atomic<long long> monitorIndex{0};
	// Capture thread only.
	std::vector<MonitorInfo> monitors;
	uint64_t listedOn = 0;
	uint64_t nextListing = 0;
	ScreenDamage damage;
	// The monitor and place of the last grab: a change of either grabs the whole.
	long long grabbedIndex = -1;
	MonitorInfo grabbed;
};

const char *MonitorName(void *)
{
	return obs_module_text("MonitorCapture");
}

// Values are the monitors' places in the list, 0 to n - 1, in the order of Qt's screens.
obs_properties_t *MonitorProperties(void *)
{
	obs_properties_t *props = obs_properties_create();
	obs_property_t *list = obs_properties_add_list(props, "monitor", obs_module_text("Monitor"),
						       OBS_COMBO_TYPE_LIST, OBS_COMBO_FORMAT_INT);
	XcbConnection x;
	std::vector<MonitorInfo> monitors = ListMonitors(x);
	for (size_t i = 0; i < monitors.size(); ++i) {
		const MonitorInfo &m = monitors[i];
		std::string name = std::to_string(i + 1) + ": " + m.name + " " + std::to_string(m.width) + "x" +
				   std::to_string(m.height) + " @ " + std::to_string(m.x) + "," + std::to_string(m.y);
		obs_property_list_add_int(list, name.c_str(), (long long)i);
	}
	return props;
}

void MonitorDefaults(obs_data_t *settings)
{
	obs_data_set_default_int(settings, "monitor", 0);
}

} // namespace

void RegisterMonitorCapture()
{
	obs_source_info info = {};
	info.id = "monitor_capture";
	SetCaptureCallbacks<MonitorCapture>(info);
	info.output_flags = OBS_SOURCE_VIDEO | OBS_SOURCE_CUSTOM_DRAW | OBS_SOURCE_DO_NOT_DUPLICATE;
	info.icon_type = OBS_ICON_TYPE_DESKTOP_CAPTURE;
	info.get_name = MonitorName;
	info.get_defaults = MonitorDefaults;
	info.get_properties = MonitorProperties;
	obs_register_source(&info);
}
