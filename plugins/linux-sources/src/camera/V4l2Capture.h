#pragma once

#include <obs.h>

#include <string>
#include <vector>

struct CameraConfig;

// One opened V4L2 device streaming through memory-mapped buffers (libv4l2 converts the
// formats it emulates). Used by one camera worker thread only.
class V4l2Capture
{
public:
	~V4l2Capture() { Close(); }

	// False with the reason in `error`; `config` gets the mode the device settled on.
	bool Open(CameraConfig &config, std::string &error);
	void Close();
	bool IsOpen() const { return fd >= 0; }

	enum class Result { Frame, Timeout, Lost };
	// Waits up to `timeoutMs` for a frame and hands it to the source.
	Result Capture(obs_source_t *source, int timeoutMs);

private:
	bool Negotiate(CameraConfig &config, std::string &error);
	bool StartStreaming(std::string &error);

	struct Buffer {
		void *start = nullptr;
		size_t length = 0;
	};
	int fd = -1;
	std::vector<Buffer> buffers;
	obs_source_frame frame = {};
};
