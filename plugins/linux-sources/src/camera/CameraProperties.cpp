/*
 * Builds the camera's property lists and refills the dependent ones as the user chooses. The
 * devices are enumerated once into a cache that belongs to the properties object. Choosing a
 * device refills resolutions, rates and formats; choosing a resolution refills only the last two.
 * Both callbacks find the device again in the cache by its id from the settings, so no pointer to
 * it is kept between calls.
 */
#include "CameraProperties.h"

#include "CameraCatalogue.h"

#include <obs-module.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{

// The devices as listed when the properties were made, so that a change of device or
// resolution does not open every device again. The list always holds the Test Camera.
struct PropertiesCache {
	// Creating the cache is what enumerates the devices, so a camera plugged in later appears only
	// in newly made properties.
	std::vector<CameraDevice> devices = CameraCatalogue::ListDevices();
};

// An empty id is the first listed device, as the camera itself takes it.
const CameraDevice *CachedDevice(obs_properties_t *props, const std::string &id)
{
	// Null when the properties carry no cache; callers treat that like an unknown device and leave
	// the lists empty.
	auto *cache = static_cast<PropertiesCache *>(obs_properties_get_param(props));
	if (!cache || cache->devices.empty())
		return nullptr;
	if (id.empty())
		return &cache->devices.front();
	for (const CameraDevice &device : cache->devices) {
		if (device.id == id)
			return &device;
	}
	return nullptr;
}

std::string ResolutionText(uint32_t width, uint32_t height)
{
	return std::to_string(width) + "x" + std::to_string(height);
}

// Offers every rate and every format found at the chosen resolution, merged across its modes. A
// pair picked from the two lists may therefore not exist as one mode; the worker then uses the
// first interval of the mode it finds.
void FillRatesAndFormats(obs_properties_t *props, const CameraDevice *device, const std::string &resolution)
{
	obs_property_t *rates = obs_properties_get(props, "frame_interval");
	obs_property_t *formats = obs_properties_get(props, "video_format");
	// Cleared before the device check, so an unknown device does not keep the previous device's
	// entries.
	obs_property_list_clear(rates);
	obs_property_list_clear(formats);
	if (!device || device->modes.empty())
		return;

	// A resolution the device does not offer lists what its first resolution offers.
	std::string chosen = resolution;
	// Holds chosen by reference, so after the fallback below the same test selects the device's
	// first resolution.
	auto matches = [&](const CameraMode &mode) { return ResolutionText(mode.width, mode.height) == chosen; };
	if (std::none_of(device->modes.begin(), device->modes.end(), matches))
		chosen = ResolutionText(device->modes.front().width, device->modes.front().height);

	std::vector<uint32_t> intervals, fourccs;
	for (const CameraMode &mode : device->modes) {
		if (!matches(mode))
			continue;
		// Modes of different formats often share rates, so each interval is added once, in the
		// order first met.
		for (uint32_t interval : mode.intervals) {
			if (std::find(intervals.begin(), intervals.end(), interval) == intervals.end())
				intervals.push_back(interval);
		}
		if (std::find(fourccs.begin(), fourccs.end(), mode.fourcc) == fourccs.end())
			fourccs.push_back(mode.fourcc);
	}
	for (uint32_t interval : intervals) {
		char name[32];
		// Intervals are in 100 ns units: 10000000 / 333333 shows as "30.00" and 10000000 / 166667
		// as "60.00". ListIntervals drops zero intervals, so the division holds.
		snprintf(name, sizeof(name), "%.2f", 10000000.0 / interval);
		obs_property_list_add_int(rates, name, interval);
	}
	for (uint32_t fourcc : fourccs)
		obs_property_list_add_int(formats, CameraCatalogue::FormatName(fourcc), fourcc);
}

// GUI thread (or whichever thread asks for the properties).
bool DeviceModified(obs_properties_t *props, obs_property_t *, obs_data_t *settings)
{
	const CameraDevice *device = CachedDevice(props, obs_data_get_string(settings, "video_device_id"));
	obs_property_t *resolutions = obs_properties_get(props, "resolution");
	obs_property_list_clear(resolutions);
	// A size appears once per format in the modes: the test camera's nine modes give three
	// resolutions.
	std::vector<std::string> seen;
	if (device) {
		for (const CameraMode &mode : device->modes) {
			std::string text = ResolutionText(mode.width, mode.height);
			if (std::find(seen.begin(), seen.end(), text) != seen.end())
				continue;
			seen.push_back(text);
			obs_property_list_add_string(resolutions, text.c_str(), text.c_str());
		}
	}
	// The rates and formats must follow the new device too, using the resolution still held in the
	// settings.
	FillRatesAndFormats(props, device, obs_data_get_string(settings, "resolution"));
	// True tells the interface to redraw the properties with the new lists.
	return true;
}

// Leaves the resolution list alone, since only the device determines it.
bool ResolutionModified(obs_properties_t *props, obs_property_t *, obs_data_t *settings)
{
	const CameraDevice *device = CachedDevice(props, obs_data_get_string(settings, "video_device_id"));
	FillRatesAndFormats(props, device, obs_data_get_string(settings, "resolution"));
	return true;
}

} // namespace

obs_properties_t *CreateCameraProperties(void *)
{
	// Owned by the properties object, whose destroy callback deletes it. The device pointers
	// handed out by CachedDevice live just as long.
	auto *cache = new PropertiesCache;
	obs_properties_t *props = obs_properties_create_param(
		cache, [](void *param) { delete static_cast<PropertiesCache *>(param); });

	obs_property_t *devices = obs_properties_add_list(props, "video_device_id", obs_module_text("Device"),
							  OBS_COMBO_TYPE_LIST, OBS_COMBO_FORMAT_STRING);
	for (const CameraDevice &device : cache->devices)
		obs_property_list_add_string(devices, device.name.c_str(), device.id.c_str());
	obs_property_set_modified_callback(devices, DeviceModified);

	obs_property_t *resType = obs_properties_add_list(props, "res_type", obs_module_text("ResolutionType"),
							  OBS_COMBO_TYPE_LIST, OBS_COMBO_FORMAT_INT);
	// The values are what the settings store: 0 uses the device's default mode, and anything else
	// counts as custom.
	obs_property_list_add_int(resType, obs_module_text("ResolutionType.Device"), 0);
	obs_property_list_add_int(resType, obs_module_text("ResolutionType.Custom"), 1);

	obs_property_t *resolution = obs_properties_add_list(props, "resolution", obs_module_text("Resolution"),
							     OBS_COMBO_TYPE_LIST, OBS_COMBO_FORMAT_STRING);
	obs_property_set_modified_callback(resolution, ResolutionModified);
	// This list and the next start empty and are filled when a modified callback runs against the
	// settings.
	obs_properties_add_list(props, "frame_interval", obs_module_text("FrameInterval"), OBS_COMBO_TYPE_LIST,
				OBS_COMBO_FORMAT_INT);
	obs_properties_add_list(props, "video_format", obs_module_text("VideoFormat"), OBS_COMBO_TYPE_LIST,
				OBS_COMBO_FORMAT_INT);
	return props;
}
