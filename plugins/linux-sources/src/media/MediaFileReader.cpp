/*
 * Gives libavformat its bytes through callbacks on a non-blocking descriptor. Open prepares the
 * descriptor and the I/O context, Read waits in short steps so that it can be interrupted, and
 * Seek serves regular files only. The reader owns both descriptor and context until it is
 * destroyed.
 */
#include "MediaFileReader.h"

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

const int kBufferSize = 64 * 1024;

} // namespace

MediaFileReader::MediaFileReader(std::function<bool()> interrupted)
    : interrupted(std::move(interrupted))
{
}

MediaFileReader::~MediaFileReader()
{
	if (context) {
		// libavformat may have replaced the buffer, so the context's current one is freed;
		// avio_context_free leaves it alone.
		av_freep(&context->buffer);
		avio_context_free(&context);
	}
	if (fd >= 0)
		close(fd);
}

bool MediaFileReader::Open(const std::string &path, std::string &error)
{
	// Non-blocking, so that opening a pipe without a writer cannot hang the player.
	fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
	if (fd < 0) {
		error = std::strerror(errno);
		return false;
	}
	struct stat info = {};
	if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
		error = "it is a folder";
		return false;
	}
	// Pipes and devices get size -1 and no seek callback.
	seekable = S_ISREG(info.st_mode);
	size = seekable ? int64_t(info.st_size) : -1;
	auto *buffer = static_cast<unsigned char *>(av_malloc(kBufferSize));
	context = avio_alloc_context(buffer, kBufferSize, 0, this, Read, nullptr,
				     seekable ? Seek : nullptr);
	if (!context) {
		av_free(buffer);
		error = "out of memory";
		return false;
	}
	context->seekable = seekable ? AVIO_SEEKABLE_NORMAL : 0;
	return true;
}

// The player's decode thread.
int MediaFileReader::Read(void *opaque, unsigned char *buffer, int length)
{
	auto *reader = static_cast<MediaFileReader *>(opaque);
	for (;;) {
		ssize_t got = read(reader->fd, buffer, size_t(length));
		if (got > 0)
			return int(got);
		if (got == 0)
			return AVERROR_EOF;
		if (errno == EINTR)
			continue;
		// EAGAIN means no data yet; other errors end the read.
		if (errno != EAGAIN)
			return AVERROR(errno);
		if (reader->interrupted && reader->interrupted())
			return AVERROR_EXIT;
		pollfd wait = {reader->fd, POLLIN, 0};
		poll(&wait, 1, 50);
	}
}

int64_t MediaFileReader::Seek(void *opaque, int64_t offset, int whence)
{
	auto *reader = static_cast<MediaFileReader *>(opaque);
	// A question about the size, which must not move the position.
	if (whence == AVSEEK_SIZE)
		return reader->size;
	// AVSEEK_FORCE is FFmpeg's own flag and unknown to lseek.
	off_t at = lseek(reader->fd, off_t(offset), whence & ~AVSEEK_FORCE);
	return at < 0 ? AVERROR(errno) : int64_t(at);
}
