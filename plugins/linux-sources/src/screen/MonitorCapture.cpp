#include "CaptureSource.h"
#include "SourceKinds.h"
#include "X11Monitors.h"
#include "XcbConnection.h"

#include <obs-module.h>
#include <util/platform.h>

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
	// is added, moved or removed is followed.
	bool Grab(XcbConnection &x, CaptureImage &image) override
	{
		uint64_t now = os_gettime_ns();
		if (&x != listedOn || now >= nextListing) {
			monitors = ListMonitors(x);
			listedOn = &x;
			nextListing = now + 2000000000ull;
		}
		long long index = monitorIndex.load();
		if (index < 0 || size_t(index) >= monitors.size()) {
			log.Report(LOG_WARNING, "monitor " + std::to_string(index) + " does not exist (" +
							std::to_string(monitors.size()) + " monitors)");
			return false;
		}
		const MonitorInfo &monitor = monitors[size_t(index)];
		if (!image.Grab(x, x.Root(), monitor.x, monitor.y, monitor.width, monitor.height)) {
			log.Report(LOG_WARNING, "cannot read monitor " + std::to_string(index));
			return false;
		}
		log.Report(LOG_INFO, "capturing monitor " + std::to_string(index) + " (" + monitor.name + ", " +
					     std::to_string(monitor.width) + "x" + std::to_string(monitor.height) + ")");
		return true;
	}

private:
	std::atomic<long long> monitorIndex{0};
	std::vector<MonitorInfo> monitors;
	const XcbConnection *listedOn = nullptr;
	uint64_t nextListing = 0;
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
