#pragma once

#include <functional>
#include <string>

struct AVIOContext;

// A local media file read for libavformat through a descriptor of our own, so that every
// wait for data (a file on a slow disk or share, a pipe) can be given up when the player
// stops or changes its file.
class MediaFileReader
{
public:
	// `interrupted` is asked every 50 ms while a read waits; true gives the read up.
	explicit MediaFileReader(std::function<bool()> interrupted);
	~MediaFileReader();
	MediaFileReader(const MediaFileReader &) = delete;
	MediaFileReader &operator=(const MediaFileReader &) = delete;

	// False with the reason in `error`.
	bool Open(const std::string &path, std::string &error);
	AVIOContext *Context() const { return context; }
	bool Seekable() const { return seekable; }

private:
	static int Read(void *opaque, unsigned char *buffer, int size);
	static int64_t Seek(void *opaque, int64_t offset, int whence);

	std::function<bool()> interrupted;
	int fd = -1;
	bool seekable = false;
	int64_t size = -1;
	AVIOContext *context = nullptr;
};
