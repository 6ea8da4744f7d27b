/*
 * Connects the camera to libobs as an async video source. Every callback that receives settings
 * copies them into a CameraRequest and passes it to the worker, whose own thread opens the device
 * and outputs frames. Creating or updating a source therefore never waits for a camera.
 */
#include "CameraProperties.h"
#include "CameraWorker.h"
#include "SourceKinds.h"

#include <obs-module.h>

#include <memory>

namespace
{

struct CameraSource {
	obs_source_t *source;
	std::unique_ptr<CameraWorker> worker;
};

// Copies the strings, so the request does not depend on the settings object afterwards. A format
// of 0 means any format.
CameraRequest RequestFrom(obs_data_t *settings)
{
	CameraRequest request;
	request.deviceId = obs_data_get_string(settings, "video_device_id");
	request.custom = obs_data_get_int(settings, "res_type") != 0;
	request.resolution = obs_data_get_string(settings, "resolution");
	request.interval = obs_data_get_int(settings, "frame_interval");
	request.format = obs_data_get_int(settings, "video_format");
	return request;
}

const char *CameraName(void *)
{
	return obs_module_text("CameraSource");
}

void *CameraCreate(obs_data_t *settings, obs_source_t *source)
{
	// The worker's thread starts at once but waits until the first request, made on the next line.
	auto *camera = new CameraSource{source, std::make_unique<CameraWorker>(source)};
	camera->worker->Request(RequestFrom(settings));
	return camera;
}

void CameraDestroy(void *data)
{
	// Deleting the worker joins its thread, so no frame reaches the source after this returns.
	delete static_cast<CameraSource *>(data);
}

// libobs calls this on its video thread for a video source; the worker takes it from there.
void CameraUpdate(void *data, obs_data_t *settings)
{
	static_cast<CameraSource *>(data)->worker->Request(RequestFrom(settings));
}

void CameraDefaults(obs_data_t *settings)
{
	// An empty id selects the first listed device, which is the test camera when there is no
	// other.
	obs_data_set_default_string(settings, "video_device_id", "");
	obs_data_set_default_int(settings, "res_type", 0);
	obs_data_set_default_string(settings, "resolution", "");
	obs_data_set_default_int(settings, "frame_interval", 333333);
	obs_data_set_default_int(settings, "video_format", 0);
}

} // namespace

void RegisterCameraSource()
{
	obs_source_info info = {};
	info.id = "dshow_input";
	info.type = OBS_SOURCE_TYPE_INPUT;
	info.output_flags = OBS_SOURCE_ASYNC_VIDEO | OBS_SOURCE_DO_NOT_DUPLICATE;
	info.icon_type = OBS_ICON_TYPE_CAMERA;
	info.get_name = CameraName;
	info.create = CameraCreate;
	info.destroy = CameraDestroy;
	info.update = CameraUpdate;
	info.get_defaults = CameraDefaults;
	info.get_properties = CreateCameraProperties;
	obs_register_source(&info);
}
