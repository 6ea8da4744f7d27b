#pragma once

#include "CameraCatalogue.h"
#include "common/SourceLog.h"

#include <obs.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

// The settings of a camera as the user chose them; resolved on the worker thread, where
// enumerating and opening a device cannot hold up libobs.
struct CameraRequest {
	std::string deviceId;
	bool custom = false;
	std::string resolution;
	int64_t interval = 0;
	int64_t format = 0;
};

// One thread per camera source: it opens the chosen device (or runs the Test Camera) and
// hands frames to libobs asynchronously, so libobs's deinterlacer applies. A device that
// fails or goes away keeps its last frame (black when there was none) and is opened again
// once a second until it returns.
class CameraWorker
{
public:
	explicit CameraWorker(obs_source_t *source);
	~CameraWorker();
	CameraWorker(const CameraWorker &) = delete;
	CameraWorker &operator=(const CameraWorker &) = delete;

	// Any thread; never blocks on the device.
	void Request(const CameraRequest &request);

	// Frames handed to libobs so far (for tests and statistics).
	uint64_t FramesDelivered() const;

private:
	void Run();
	bool Interrupted();
	bool WaitInterruptible(uint64_t untilNs);
	CameraConfig Resolve(const CameraRequest &request);
	void RunTestCamera(const CameraConfig &config);
	void RunDevice(const CameraRequest &req, CameraConfig config);
	void OutputBlack(uint32_t width, uint32_t height);

	obs_source_t *source;
	StateLog log{"dshow_input"};
	mutable std::mutex mutex;
	std::condition_variable wake;
	bool stopping = false;
	bool pending = false;
	CameraRequest request;
	uint64_t delivered = 0;
	std::thread thread;
};
