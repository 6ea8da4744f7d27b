#pragma once

#include <obs.h>

// The camera's property lists: "video_device_id", "res_type", "resolution",
// "frame_interval", "video_format". The device's modified callback refills the
// resolution list, the resolution's refills the frame intervals and formats; none of
// them removes a property or writes a setting. Works without a source as well.
obs_properties_t *CreateCameraProperties(void *data);
