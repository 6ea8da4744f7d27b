/*
 * Runs one camera on a thread of its own, from resolving the settings to delivering frames.
 * Request leaves the latest settings under the mutex and wakes Run, which resolves them into a
 * config and enters either the test camera loop or the device loop. Both loops run until a new
 * request or shutdown is flagged, then return to Run. The mutex guards request, pending, stopping
 * and delivered, and is not held while a frame is captured or output.
 */
#include "CameraWorker.h"

#include "TestPattern.h"
#include "V4l2Capture.h"
#include "VideoFrameBuffer.h"

#include <util/platform.h>

#include <linux/videodev2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace
{

bool ParseResolution(const std::string &text, uint32_t &width, uint32_t &height)
{
	unsigned w = 0, h = 0;
	char tail = 0;
	// The extra %c catches trailing text: "1280x720" converts two items and passes, "1280x720p"
	// converts three and is refused. On failure the outputs keep their values.
	if (sscanf(text.c_str(), "%ux%u%c", &w, &h, &tail) != 2 || w == 0 || h == 0 || w > 16384 || h > 16384)
		return false;
	width = w;
	height = h;
	return true;
}

// The first mode of this size in the device's order; a fourcc of 0 accepts any format.
const CameraMode *FindMode(const CameraDevice &device, uint32_t fourcc, uint32_t width, uint32_t height)
{
	for (const CameraMode &mode : device.modes) {
		if (mode.width == width && mode.height == height && (fourcc == 0 || mode.fourcc == fourcc))
			return &mode;
	}
	return nullptr;
}

} // namespace

CameraWorker::CameraWorker(obs_source_t *source) : source(source)
{
	// Started in the constructor's body, when all members already exist for Run to use.
	thread = std::thread([this] { Run(); });
}

CameraWorker::~CameraWorker()
{
	{
		std::lock_guard<std::mutex> lock(mutex);
		// Set under the lock, so the thread cannot miss it between testing its condition and going
		// to sleep.
		stopping = true;
	}
	wake.notify_all();
	thread.join();
}

void CameraWorker::Request(const CameraRequest &next)
{
	{
		std::lock_guard<std::mutex> lock(mutex);
		// Replaces a request not yet taken, so quick successive changes lead only to the last one.
		request = next;
		pending = true;
	}
	wake.notify_all();
}

uint64_t CameraWorker::FramesDelivered() const
{
	std::lock_guard<std::mutex> lock(mutex);
	return delivered;
}

bool CameraWorker::Interrupted()
{
	std::lock_guard<std::mutex> lock(mutex);
	return stopping || pending;
}

// Sleeps until the given time, or less if a request or shutdown arrives. Returns true when the
// caller should leave its loop, even if the time had already passed.
bool CameraWorker::WaitInterruptible(uint64_t untilNs)
{
	std::unique_lock<std::mutex> lock(mutex);
	uint64_t now = os_gettime_ns();
	if (untilNs > now)
		wake.wait_for(lock, std::chrono::nanoseconds(untilNs - now), [this] { return stopping || pending; });
	return stopping || pending;
}

// Camera worker thread.
void CameraWorker::Run()
{
	for (;;) {
		CameraRequest current;
		{
			std::unique_lock<std::mutex> lock(mutex);
			wake.wait(lock, [this] { return stopping || pending; });
			// Tested before the request is taken, so shutdown wins over pending settings.
			if (stopping)
				return;
			current = request;
			// Cleared together with the copy; a later request sets it again and ends the loop
			// started below.
			pending = false;
		}
		CameraConfig config = Resolve(current);
		if (config.testCamera)
			RunTestCamera(config);
		else
			RunDevice(current, config);
	}
}

// Camera worker thread: the settings against what the device offers. A custom mode the
// device does not offer falls back to the device's default with one log line.
CameraConfig CameraWorker::Resolve(const CameraRequest &req)
{
	std::string id = CameraCatalogue::ResolveDeviceId(req.deviceId);
	CameraDevice device;
	if (!CameraCatalogue::FindDevice(id, device)) {
		// A missing device yields a config with fourcc 0, which RunDevice takes as the sign to
		// resolve again.
		CameraConfig missing;
		missing.deviceId = id;
		return missing;
	}
	CameraConfig config = device.testCamera ? CameraCatalogue::TestCameraDefault() : CameraConfig();
	config.deviceId = id;
	config.testCamera = device.testCamera;
	if (!device.testCamera && !device.modes.empty()) {
		config.fourcc = device.modes.front().fourcc;
		config.width = device.modes.front().width;
		config.height = device.modes.front().height;
		// Intervals are sorted, so the default is the fastest rate of the first mode.
		config.interval = device.modes.front().intervals.front();
	}
	if (!req.custom)
		return config;

	uint32_t width = 0, height = 0;
	const CameraMode *mode = nullptr;
	if (ParseResolution(req.resolution, width, height))
		mode = FindMode(device, uint32_t(req.format), width, height);
	// Tries the size in any format when the wanted one is not offered. If the text did not parse,
	// width and height are still 0 and match no real mode.
	if (!mode)
		mode = FindMode(device, 0, width, height);
	if (!mode) {
		log.Report(LOG_WARNING, "'" + device.name + "' offers no resolution '" + req.resolution +
						"'; using the device's default");
		return config;
	}
	config.custom = true;
	config.fourcc = mode->fourcc;
	config.width = mode->width;
	config.height = mode->height;
	auto interval = std::find(mode->intervals.begin(), mode->intervals.end(), uint32_t(req.interval));
	// A rate this mode does not offer is replaced by its first interval.
	config.interval = interval != mode->intervals.end() ? *interval : mode->intervals.front();
	return config;
}

// Camera worker thread.
void CameraWorker::RunTestCamera(const CameraConfig &config)
{
	log.Report(LOG_INFO, "Test Camera at " + std::to_string(config.width) + "x" + std::to_string(config.height));
	VideoFrameBuffer buffer;
	buffer.Configure(CameraCatalogue::FormatOf(config.fourcc), config.width, config.height);
	uint64_t intervalNs = uint64_t(config.interval) * 100;
	// Rounds to the nearest whole rate: (10000000 + 166666) / 333333 gives 30.
	uint32_t fps = uint32_t((10000000ull + config.interval / 2) / config.interval);
	uint64_t start = os_gettime_ns();
	for (uint64_t index = 0;; ++index) {
		// Counted from start rather than from the last frame, so small delays do not add up.
		uint64_t due = start + index * intervalNs;
		if (WaitInterruptible(due))
			return;
		uint64_t now = os_gettime_ns();
		if (now > due + intervalNs * 4) { // fell behind (a stalled machine): skip, don't burst
			// Moves start forward by whole intervals and leaves index alone, so the pattern goes
			// on without a jump. At 30 fps, a frame 150 ms late moves by 4 intervals, about 133
			// ms.
			start += ((now - due) / intervalNs) * intervalNs;
			due = start + index * intervalNs;
		}
		DrawTestPattern(buffer, index, fps);
		// The due time, not the actual one, keeps the timestamps evenly spaced.
		buffer.Frame().timestamp = due;
		obs_source_output_video(source, &buffer.Frame());
		std::lock_guard<std::mutex> lock(mutex);
		++delivered;
	}
}

// Camera worker thread.
void CameraWorker::RunDevice(const CameraRequest &req, CameraConfig config)
{
	V4l2Capture capture;
	// Black is sent only until a first real frame; after that, a lost device leaves its last
	// picture in place.
	bool hadFrame = false;
	uint32_t lastWidth = config.width ? config.width : 1280;
	uint32_t lastHeight = config.height ? config.height : 720;
	while (!Interrupted()) {
		if (!capture.IsOpen()) {
			if (config.fourcc == 0) // the device was missing: look for it again
				config = Resolve(req);
			// Open gets a copy, so the resolved config stays as it was for later attempts.
			CameraConfig attempt = config;
			std::string error;
			if (config.fourcc == 0 || !capture.Open(attempt, error)) {
				log.Report(LOG_WARNING, "camera '" + config.deviceId + "' is not available (" +
								(error.empty() ? "no such device" : error) +
								"); retrying every second");
				if (!hadFrame)
					OutputBlack(lastWidth, lastHeight);
				// Waits a second between attempts, but new settings or shutdown end the wait at
				// once.
				if (WaitInterruptible(os_gettime_ns() + 1000000000ull))
					return;
				continue;
			}
			log.Report(LOG_INFO, "camera '" + config.deviceId + "' opened at " +
						     std::to_string(attempt.width) + "x" + std::to_string(attempt.height) +
						     " " + CameraCatalogue::FormatName(attempt.fourcc));
			lastWidth = attempt.width;
			lastHeight = attempt.height;
		}
		switch (capture.Capture(source, 100)) {
		case V4l2Capture::Result::Frame: {
			hadFrame = true;
			std::lock_guard<std::mutex> lock(mutex);
			++delivered;
			break;
		}
		// No frame in time is not a failure; the loop goes round to check for an interruption.
		case V4l2Capture::Result::Timeout:
			break;
		case V4l2Capture::Result::Lost:
			capture.Close(); // the last frame stays on screen until the device returns
			break;
		}
	}
}

void CameraWorker::OutputBlack(uint32_t width, uint32_t height)
{
	// A local buffer is enough because libobs copies the frame during the output call.
	VideoFrameBuffer black;
	black.Configure(VIDEO_FORMAT_I420, width, height);
	black.FillRect(0, 0, width, height, 0x000000);
	black.Frame().timestamp = os_gettime_ns();
	obs_source_output_video(source, &black.Frame());
}
