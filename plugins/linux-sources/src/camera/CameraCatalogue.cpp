/*
 * Finds V4L2 cameras and describes what each can deliver, in formats that libobs accepts.
 * ListDevices walks the /dev/video nodes, and ReadDevice asks each one for its formats, then sizes
 * per format, then intervals per size. Devices that give only ranges are offered common sizes and
 * rates within them. The built-in test camera ends every list, so the list is never empty. Calls
 * go through libv4l2, which can also offer formats it converts to itself.
 */
#include "CameraCatalogue.h"

#include <obs-module.h>

#include <fcntl.h>
#include <libv4l2.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>

namespace
{

const uint32_t kTestFormats[] = {V4L2_PIX_FMT_YUV420, V4L2_PIX_FMT_NV12, V4L2_PIX_FMT_YUYV};
const uint32_t kTestSizes[][2] = {{1280, 720}, {1920, 1080}, {640, 360}};
// 30, 15 and 60 fps. The order matters: a request for an interval outside this list falls back to
// the first.
const uint32_t kTestIntervals[] = {333333, 666667, 166667};

// Sizes and rates offered where a device names only a range.
const uint32_t kCommonSizes[][2] = {{320, 240}, {640, 360}, {640, 480}, {800, 600}, {1024, 768},
				     {1280, 720}, {1280, 960}, {1920, 1080}, {2560, 1440}, {3840, 2160}};
// Frames per second; ListIntervals turns them into intervals before comparing.
const uint32_t kCommonRates[] = {60, 50, 30, 25, 20, 15, 10, 5};

// A signal can interrupt the call with EINTR; it is repeated so that an enumeration does not end
// early.
int Ioctl(int fd, unsigned long request, void *arg)
{
	int result;
	do {
		result = v4l2_ioctl(fd, request, arg);
	} while (result == -1 && errno == EINTR);
	return result;
}

// Converts seconds as a fraction into 100 ns units, rounded to nearest: 1/60 gives (10000000 + 30)
// / 60 = 166667. The product is 64-bit because it can exceed 32 bits. Returns 0 for a zero
// denominator or a result above 0x7FFFFFFF.
uint32_t IntervalFromFraction(uint32_t numerator, uint32_t denominator)
{
	if (denominator == 0)
		return 0;
	uint64_t interval = (uint64_t(numerator) * 10000000ull + denominator / 2) / denominator;
	return interval > 0x7FFFFFFF ? 0 : uint32_t(interval);
}

// Intervals for one format and size, sorted without duplicates, so the first is the fastest rate.
// The result is never empty, which callers that take the first entry depend on.
std::vector<uint32_t> ListIntervals(int fd, uint32_t fourcc, uint32_t width, uint32_t height)
{
	std::vector<uint32_t> intervals;
	v4l2_frmivalenum ival = {};
	ival.pixel_format = fourcc;
	ival.width = width;
	ival.height = height;
	for (ival.index = 0; Ioctl(fd, VIDIOC_ENUM_FRAMEINTERVALS, &ival) == 0; ++ival.index) {
		if (ival.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
			uint32_t interval = IntervalFromFraction(ival.discrete.numerator, ival.discrete.denominator);
			if (interval)
				intervals.push_back(interval);
			continue;
		}
		// The smallest interval is the highest rate. A range from 1/30 to 1/10 s is 333333 to
		// 1000000 and keeps 30, 25, 20, 15 and 10 fps.
		uint32_t shortest = IntervalFromFraction(ival.stepwise.min.numerator, ival.stepwise.min.denominator);
		uint32_t longest = IntervalFromFraction(ival.stepwise.max.numerator, ival.stepwise.max.denominator);
		for (uint32_t rate : kCommonRates) {
			uint32_t interval = IntervalFromFraction(1, rate);
			if (interval >= shortest && interval <= longest)
				intervals.push_back(interval);
		}
		// A range is reported as a single entry, so there is nothing further to enumerate.
		break;
	}
	// Some devices report no intervals; they are taken to run at 30 fps.
	if (intervals.empty())
		intervals.push_back(333333);
	std::sort(intervals.begin(), intervals.end());
	intervals.erase(std::unique(intervals.begin(), intervals.end()), intervals.end());
	return intervals;
}

void AddMode(int fd, CameraDevice &device, uint32_t fourcc, uint32_t width, uint32_t height)
{
	CameraMode mode;
	mode.fourcc = fourcc;
	mode.width = width;
	mode.height = height;
	mode.intervals = ListIntervals(fd, fourcc, width, height);
	device.modes.push_back(std::move(mode));
}

void ListModes(int fd, CameraDevice &device)
{
	v4l2_fmtdesc format = {};
	format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
	for (format.index = 0; Ioctl(fd, VIDIOC_ENUM_FMT, &format) == 0; ++format.index) {
		// Skips formats with no libobs counterpart in FormatOf, so a listed mode can always be
		// turned into a frame.
		if (CameraCatalogue::FormatOf(format.pixelformat) == VIDEO_FORMAT_NONE)
			continue;
		v4l2_frmsizeenum size = {};
		size.pixel_format = format.pixelformat;
		for (size.index = 0; Ioctl(fd, VIDIOC_ENUM_FRAMESIZES, &size) == 0; ++size.index) {
			if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
				AddMode(fd, device, format.pixelformat, size.discrete.width, size.discrete.height);
				continue;
			}
			// Both sides must fit: a range of 320x240 to 1280x720 keeps 640x480 but drops
			// 1024x768, which is too tall.
			for (auto &common : kCommonSizes) {
				if (common[0] >= size.stepwise.min_width && common[0] <= size.stepwise.max_width &&
				    common[1] >= size.stepwise.min_height && common[1] <= size.stepwise.max_height)
					AddMode(fd, device, format.pixelformat, common[0], common[1]);
			}
			break;
		}
	}
}

// Opens one /dev/video node and reads its modes; false for anything that cannot capture.
bool ReadDevice(const std::string &path, CameraDevice &device)
{
	int fd = v4l2_open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
	if (fd < 0)
		return false;
	v4l2_capability caps = {};
	bool ok = Ioctl(fd, VIDIOC_QUERYCAP, &caps) == 0;
	// One device can have several nodes, and capabilities covers them all. device_caps describes
	// just this node, so a camera's metadata node is not mistaken for a capture node.
	uint32_t deviceCaps = (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
	ok = ok && (deviceCaps & V4L2_CAP_VIDEO_CAPTURE) && (deviceCaps & V4L2_CAP_STREAMING);
	if (ok) {
		device.id = path;
		device.name = reinterpret_cast<const char *>(caps.card);
		if (device.name.empty())
			device.name = path;
		ListModes(fd, device);
		// A device without a usable mode is left out, so callers may take the first mode of any
		// device read here.
		ok = !device.modes.empty();
	}
	v4l2_close(fd);
	return ok;
}

std::vector<std::string> VideoNodes()
{
	std::vector<std::string> nodes;
	DIR *dir = opendir("/dev");
	if (!dir)
		return nodes;
	while (dirent *entry = readdir(dir)) {
		if (strncmp(entry->d_name, "video", 5) == 0)
			nodes.push_back(std::string("/dev/") + entry->d_name);
	}
	closedir(dir);
	// /dev/video2 before /dev/video10.
	std::sort(nodes.begin(), nodes.end(), [](const std::string &a, const std::string &b) {
		return a.size() != b.size() ? a.size() < b.size() : a < b;
	});
	return nodes;
}

} // namespace

namespace CameraCatalogue
{

const char *const kTestCameraId = "test_camera";

// Every size is paired with every format, giving nine modes, each with the same three intervals.
CameraDevice TestCamera()
{
	CameraDevice device;
	device.id = kTestCameraId;
	device.name = obs_module_text("TestCamera");
	device.testCamera = true;
	for (auto &size : kTestSizes) {
		for (uint32_t fourcc : kTestFormats) {
			CameraMode mode;
			mode.fourcc = fourcc;
			mode.width = size[0];
			mode.height = size[1];
			mode.intervals.assign(std::begin(kTestIntervals), std::end(kTestIntervals));
			device.modes.push_back(mode);
		}
	}
	return device;
}

CameraConfig TestCameraDefault()
{
	CameraConfig config;
	config.deviceId = kTestCameraId;
	config.testCamera = true;
	config.fourcc = V4L2_PIX_FMT_YUV420;
	config.width = 1280;
	config.height = 720;
	config.interval = 333333;
	return config;
}

// Opens every video node in turn, so a call costs real device access.
std::vector<CameraDevice> ListDevices()
{
	std::vector<CameraDevice> devices;
	for (const std::string &node : VideoNodes()) {
		CameraDevice device;
		if (ReadDevice(node, device))
			devices.push_back(std::move(device));
	}
	devices.push_back(TestCamera());
	return devices;
}

bool FindDevice(const std::string &id, CameraDevice &device)
{
	if (id == kTestCameraId) {
		device = TestCamera();
		return true;
	}
	// Only /dev/video paths without ".." are opened; any other id counts as not found.
	if (id.rfind("/dev/video", 0) != 0 || id.find("..") != std::string::npos)
		return false;
	return ReadDevice(id, device);
}

std::string ResolveDeviceId(const std::string &id)
{
	if (!id.empty())
		return id;
	std::vector<CameraDevice> devices = ListDevices();
	// Taking the first entry is valid because ListDevices always adds the test camera.
	return devices.front().id;
}

video_format FormatOf(uint32_t fourcc)
{
	switch (fourcc) {
	case V4L2_PIX_FMT_YUYV:
		return VIDEO_FORMAT_YUY2;
	case V4L2_PIX_FMT_UYVY:
		return VIDEO_FORMAT_UYVY;
	case V4L2_PIX_FMT_YVYU:
		return VIDEO_FORMAT_YVYU;
	case V4L2_PIX_FMT_YUV420:
		return VIDEO_FORMAT_I420;
	case V4L2_PIX_FMT_NV12:
		return VIDEO_FORMAT_NV12;
	case V4L2_PIX_FMT_BGR24:
		return VIDEO_FORMAT_BGR3;
	// Both fourccs store blue, green, red and an unused byte, in that order.
	case V4L2_PIX_FMT_BGR32:
	case V4L2_PIX_FMT_XBGR32:
		return VIDEO_FORMAT_BGRX;
	default:
		return VIDEO_FORMAT_NONE;
	}
}

// Text for lists and logs. It covers the same fourccs as FormatOf, so a listed mode never shows
// "?".
const char *FormatName(uint32_t fourcc)
{
	switch (fourcc) {
	case V4L2_PIX_FMT_YUYV:
		return "YUY2";
	case V4L2_PIX_FMT_UYVY:
		return "UYVY";
	case V4L2_PIX_FMT_YVYU:
		return "YVYU";
	case V4L2_PIX_FMT_YUV420:
		return "I420";
	case V4L2_PIX_FMT_NV12:
		return "NV12";
	case V4L2_PIX_FMT_BGR24:
		return "RGB24";
	case V4L2_PIX_FMT_BGR32:
	case V4L2_PIX_FMT_XBGR32:
		return "XRGB";
	default:
		return "?";
	}
}

} // namespace CameraCatalogue
