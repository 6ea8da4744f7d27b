#pragma once

#include <media-io/video-io.h>

#include <cstdint>
#include <string>
#include <vector>

// Frame intervals are in units of 100 ns (333333 is 30 fps); formats are V4L2 fourccs.
struct CameraMode {
	uint32_t fourcc = 0;
	uint32_t width = 0;
	uint32_t height = 0;
	std::vector<uint32_t> intervals;
};

struct CameraDevice {
	std::string id;
	std::string name;
	bool testCamera = false;
	std::vector<CameraMode> modes;
};

// What a camera worker opens: resolved from the settings against the device's modes.
struct CameraConfig {
	std::string deviceId;
	bool testCamera = false;
	bool custom = false;
	uint32_t fourcc = 0;
	uint32_t width = 0;
	uint32_t height = 0;
	uint32_t interval = 0;
};

namespace CameraCatalogue
{

extern const char *const kTestCameraId;

// V4L2 capture devices (/dev/video*) first, then the always present Test Camera.
std::vector<CameraDevice> ListDevices();
// One device's modes; the Test Camera needs no enumeration.
bool FindDevice(const std::string &id, CameraDevice &device);
// The device the settings name, or the first listed one when the id is empty.
std::string ResolveDeviceId(const std::string &id);

// The libobs format of a fourcc, VIDEO_FORMAT_NONE when libobs cannot take it.
video_format FormatOf(uint32_t fourcc);
const char *FormatName(uint32_t fourcc);

CameraDevice TestCamera();
// Test Camera defaults: 1280x720, 30 fps, I420.
CameraConfig TestCameraDefault();

} // namespace CameraCatalogue
