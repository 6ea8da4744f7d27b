#pragma once

#include "common/SourceLog.h"

#include <graphics/image-file.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

// Finds and decodes the picture of the shown document page on a thread of its own, so
// neither the video thread nor the program waits for a folder or a JPEG. A page whose
// picture is not there yet (its download is still running) is looked for again every
// second while it is shown.
class PageLoader
{
public:
	PageLoader();
	~PageLoader();
	PageLoader(const PageLoader &) = delete;
	PageLoader &operator=(const PageLoader &) = delete;

	// Any thread. An empty folder asks for no picture (the white board).
	void Request(const std::string &folder, const std::string &fileId, int index);

	// Graphics thread: when the newest request has an answer not taken yet, frees `image`,
	// puts the answer there (loaded, or empty for the white board) and returns true.
	bool Take(gs_image_file_t &image);

private:
	void Run();
	// Loader thread: the picture, or false when there is none (yet).
	bool Load(const std::string &folder, const std::string &fileId, int index,
		  gs_image_file_t &image);

	StateLog log{"document_source"};
	std::mutex mutex;
	std::condition_variable wake;
	bool stopping = false;
	uint64_t requested = 0; // generation of the newest request
	std::string folder;
	std::string fileId;
	int index = 0;

	bool answered = false; // an answer to `requested` waits in `ready`
	gs_image_file_t ready = {};
	std::thread thread;
};
