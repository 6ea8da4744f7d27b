/*
 * Opens a V4L2 camera, settles its picture format, maps the driver's buffers and passes filled
 * ones to libobs. Open runs Negotiate and then StartStreaming; if either fails, Close undoes the
 * partial setup. Negotiate fills the format, line sizes and colour parameters of the shared
 * `frame`, and Capture later adds the plane pointers and timestamp. A buffer belongs to the driver
 * while queued, so each one Capture takes out must be queued again to keep the stream supplied.
 */
#include "V4l2Capture.h"

#include "CameraCatalogue.h"

#include <util/platform.h>

#include <fcntl.h>
#include <libv4l2.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstring>

namespace
{

// Repeats a call that a signal cut short; other failures reach the caller with errno intact.
int Ioctl(int fd, unsigned long request, void *arg)
{
	int result;
	do {
		result = v4l2_ioctl(fd, request, arg);
	} while (result == -1 && errno == EINTR);
	return result;
}

// Reads errno when called, so it has to run before Close or anything else that may overwrite it.
std::string Errno(const char *what)
{
	return std::string(what) + ": " + strerror(errno);
}

} // namespace

bool V4l2Capture::Open(CameraConfig &config, std::string &error)
{
	Close();
	// With O_NONBLOCK an empty queue makes VIDIOC_DQBUF fail with EAGAIN instead of waiting; the
	// waiting is left to poll and its timeout.
	fd = v4l2_open(config.deviceId.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
	if (fd < 0) {
		error = Errno(("cannot open " + config.deviceId).c_str());
		return false;
	}
	if (!Negotiate(config, error) || !StartStreaming(error)) {
		Close();
		return false;
	}
	return true;
}

bool V4l2Capture::Negotiate(CameraConfig &config, std::string &error)
{
	v4l2_format format = {};
	format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
	if (Ioctl(fd, VIDIOC_G_FMT, &format) != 0) {
		error = Errno("VIDIOC_G_FMT");
		return false;
	}
	// Without a custom mode the device keeps its current format, unless FormatOf has no libobs
	// format for it.
	if (config.custom) {
		format.fmt.pix.width = config.width;
		format.fmt.pix.height = config.height;
		format.fmt.pix.pixelformat = config.fourcc;
	} else if (CameraCatalogue::FormatOf(format.fmt.pix.pixelformat) == VIDEO_FORMAT_NONE) {
		format.fmt.pix.pixelformat = config.fourcc; // the device's first usable mode
		format.fmt.pix.width = config.width;
		format.fmt.pix.height = config.height;
	}
	format.fmt.pix.field = V4L2_FIELD_ANY;
	if (Ioctl(fd, VIDIOC_S_FMT, &format) != 0) {
		error = Errno("VIDIOC_S_FMT");
		return false;
	}
	// VIDIOC_S_FMT may adjust what was asked for, so the returned values are the ones checked and
	// written back to config.
	video_format obsFormat = CameraCatalogue::FormatOf(format.fmt.pix.pixelformat);
	if (obsFormat == VIDEO_FORMAT_NONE) {
		error = "the device offers no format this program can show";
		return false;
	}
	config.fourcc = format.fmt.pix.pixelformat;
	config.width = format.fmt.pix.width;
	config.height = format.fmt.pix.height;

	if (config.custom && config.interval) {
		v4l2_streamparm parm = {};
		parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
		// The interval counts units of 100 ns: 333333 over 10000000 is about 1/30 of a second.
		parm.parm.capture.timeperframe.numerator = config.interval;
		parm.parm.capture.timeperframe.denominator = 10000000;
		Ioctl(fd, VIDIOC_S_PARM, &parm); // a device that keeps its own rate still streams
	}

	frame = {};
	frame.format = obsFormat;
	frame.width = config.width;
	frame.height = config.height;
	// The driver may pad its rows, so line sizes come from bytesperline and not from the width.
	uint32_t stride = format.fmt.pix.bytesperline;
	switch (obsFormat) {
	case VIDEO_FORMAT_I420:
		frame.linesize[0] = stride;
		frame.linesize[1] = frame.linesize[2] = stride / 2;
		break;
	case VIDEO_FORMAT_NV12:
		frame.linesize[0] = frame.linesize[1] = stride;
		break;
	default:
		frame.linesize[0] = stride;
		break;
	}
	video_format_get_parameters_for_format(VIDEO_CS_DEFAULT, VIDEO_RANGE_PARTIAL, obsFormat, frame.color_matrix,
					       frame.color_range_min, frame.color_range_max);
	return true;
}

bool V4l2Capture::StartStreaming(std::string &error)
{
	v4l2_requestbuffers request = {};
	request.count = 4;
	request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
	request.memory = V4L2_MEMORY_MMAP;
	if (Ioctl(fd, VIDIOC_REQBUFS, &request) != 0 || request.count == 0) {
		error = Errno("VIDIOC_REQBUFS");
		return false;
	}
	// The driver may grant a different number of buffers than the four requested.
	buffers.resize(request.count);
	for (uint32_t i = 0; i < request.count; ++i) {
		v4l2_buffer buffer = {};
		buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
		buffer.memory = V4L2_MEMORY_MMAP;
		buffer.index = i;
		if (Ioctl(fd, VIDIOC_QUERYBUF, &buffer) != 0) {
			error = Errno("VIDIOC_QUERYBUF");
			return false;
		}
		void *start = v4l2_mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, buffer.m.offset);
		if (start == MAP_FAILED) {
			error = Errno("mmap");
			return false;
		}
		// Recorded before queueing, so that Close can unmap this buffer if a later step fails.
		buffers[i].start = start;
		buffers[i].length = buffer.length;
		if (Ioctl(fd, VIDIOC_QBUF, &buffer) != 0) {
			error = Errno("VIDIOC_QBUF");
			return false;
		}
	}
	v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
	if (Ioctl(fd, VIDIOC_STREAMON, &type) != 0) {
		error = Errno("VIDIOC_STREAMON");
		return false;
	}
	return true;
}

void V4l2Capture::Close()
{
	if (fd < 0)
		return;
	// Streaming stops before unmapping, which takes the buffers back from the driver. The fd check
	// above makes a second Close do nothing, as when the destructor follows an explicit one.
	v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
	Ioctl(fd, VIDIOC_STREAMOFF, &type);
	for (Buffer &buffer : buffers) {
		if (buffer.start)
			v4l2_munmap(buffer.start, buffer.length);
	}
	buffers.clear();
	v4l2_close(fd);
	fd = -1;
}

V4l2Capture::Result V4l2Capture::Capture(obs_source_t *source, int timeoutMs)
{
	pollfd pfd = {fd, POLLIN, 0};
	int ready = poll(&pfd, 1, timeoutMs);
	// A wait interrupted by a signal counts as a timeout, not as a lost device.
	if (ready == 0 || (ready < 0 && errno == EINTR))
		return Result::Timeout;
	if (ready < 0 || (pfd.revents & (POLLERR | POLLHUP | POLLNVAL)))
		return Result::Lost;

	v4l2_buffer buffer = {};
	buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
	buffer.memory = V4L2_MEMORY_MMAP;
	if (Ioctl(fd, VIDIOC_DQBUF, &buffer) != 0)
		return errno == EAGAIN ? Result::Timeout : Result::Lost;
	if (buffer.index < buffers.size()) {
		uint8_t *start = static_cast<uint8_t *>(buffers[buffer.index].start);
		// The planes lie one after another in a single buffer: 640x480 I420 with a stride of 640
		// has U at 307200, V at 384000 and needs 460800 bytes.
		size_t lumaSize = size_t(frame.linesize[0]) * frame.height;
		frame.data[0] = start;
		if (frame.format == VIDEO_FORMAT_I420) {
			frame.data[1] = start + lumaSize;
			frame.data[2] = frame.data[1] + lumaSize / 4;
		} else if (frame.format == VIDEO_FORMAT_NV12) {
			frame.data[1] = start + lumaSize;
		}
		size_t needed = frame.format == VIDEO_FORMAT_I420 || frame.format == VIDEO_FORMAT_NV12
					? lumaSize * 3 / 2
					: lumaSize;
		// A buffer too short for the format is not shown, but it is still queued again below.
		if (buffers[buffer.index].length >= needed) {
			frame.timestamp = os_gettime_ns();
			obs_source_output_video(source, &frame);
		}
	}
	// Requeued only after the output call, which copies the picture; from here the driver may
	// overwrite the buffer.
	if (Ioctl(fd, VIDIOC_QBUF, &buffer) != 0)
		return Result::Lost;
	return Result::Frame;
}
