/*
 * Answers requests for a document page with a decoded picture, worked out on a background thread.
 * Request stores the wanted page under the mutex and raises a counter; Run copies it, searches and
 * decodes with the lock released, then puts the result in a single slot that Take empties. A
 * result whose counter value is no longer the newest is thrown away, so a slow load cannot replace
 * a later page. Texture creation is left to Take, as it needs the graphics context.
 */
#include "PageLoader.h"
#include "common/PictureFile.h"

#include "PagePictures.h"

#include <obs.h>

#include <chrono>
#include <utility>

namespace
{

void FreeImage(gs_image_file_t &image)
{
	if (image.loaded) {
		obs_enter_graphics();
		gs_image_file_free(&image);
		obs_leave_graphics();
	}
	// Clears the pointers and the loaded flag, so a second call on the same variable frees
	// nothing.
	image = {};
}

// An id from the service as a log line may show it: no line breaks or other controls, and
// not the whole of a very long one.
std::string Printable(const std::string &id)
{
	std::string text = id.substr(0, 64);
	for (char &c : text) {
		if ((unsigned char)c < 0x20 || c == 0x7F)
			c = '?';
	}
	return id.size() > text.size() ? text + "..." : text;
}

} // namespace

PageLoader::PageLoader()
{
	thread = std::thread([this] { Run(); });
}

PageLoader::~PageLoader()
{
	{
		std::lock_guard<std::mutex> lock(mutex);
		stopping = true;
	}
	wake.notify_all();
	thread.join();
	FreeImage(ready);
}

void PageLoader::Request(const std::string &nextFolder, const std::string &nextFileId,
			 int nextIndex)
{
	{
		std::lock_guard<std::mutex> lock(mutex);
		folder = nextFolder;
		fileId = nextFileId;
		index = nextIndex;
		++requested;
		// An answer for the previous page that was not taken must not pass for this one; its
		// picture stays in the slot until Run swaps it out or the destructor frees it.
		answered = false;
	}
	wake.notify_all();
}

bool PageLoader::Take(gs_image_file_t &image)
{
	gs_image_file_t taken = {};
	{
		std::lock_guard<std::mutex> lock(mutex);
		if (!answered)
			return false;
		answered = false;
		taken = ready;
		ready = {};
	}
	FreeImage(image);
	image = taken;
	if (image.loaded) {
		obs_enter_graphics();
		gs_image_file_init_texture(&image);
		obs_leave_graphics();
	}
	return true;
}

// Page loader thread.
void PageLoader::Run()
{
	uint64_t done = 0;
	bool missing = false;
	for (;;) {
		std::string wantedFolder, wantedId;
		int wantedIndex = 0;
		uint64_t generation = 0;
		{
			std::unique_lock<std::mutex> lock(mutex);
			auto due = [this, &done] { return stopping || requested != done; };
			if (missing)
				wake.wait_for(lock, std::chrono::seconds(1), due);
			else
				wake.wait(lock, due);
			if (stopping)
				return;
			if (requested == done && !missing)
				continue;
			wantedFolder = folder;
			wantedId = fileId;
			wantedIndex = index;
			generation = requested;
		}
		// A retry is a further look for the same request after a failed one. The first failure is
		// still answered, with an empty image, so that the old page disappears; later failures are
		// not.
		const bool retry = missing && generation == done;
		gs_image_file_t image = {};
		missing = !Load(wantedFolder, wantedId, wantedIndex, image);
		if (retry && missing)
			continue; // still not there: the white board stays without a new answer
		gs_image_file_t unused = {};
		{
			std::lock_guard<std::mutex> lock(mutex);
			done = generation;
			if (generation != requested) {
				unused = image; // asked for another page meanwhile
			} else {
				unused = ready;
				ready = image;
				answered = true;
			}
		}
		FreeImage(unused); // never under the lock: freeing enters libobs's graphics
	}
}

bool PageLoader::Load(const std::string &wantedFolder, const std::string &wantedId, int wantedIndex,
		      gs_image_file_t &image)
{
	if (wantedFolder.empty()) {
		log.Reset();
		return true; // the white board: nothing to look for
	}
	const std::string path = FindPagePicture(wantedFolder, wantedId, wantedIndex);
	if (path.empty()) {
		log.Report(LOG_WARNING, "page " + std::to_string(wantedIndex + 1) + " of '" +
					    Printable(wantedId) +
					    "' has no picture (yet); showing the white board");
		return false;
	}
	std::string why;
	if (!LoadPictureFile(path, image, why)) {
		log.Report(LOG_WARNING, "the page picture '" + path + "' is not shown (" + why +
					    "); showing the white board");
		image = {};
		return false;
	}
	log.Reset();
	return true;
}
