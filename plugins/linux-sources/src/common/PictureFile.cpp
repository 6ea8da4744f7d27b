/*
 * Loads a picture in two steps: the size stated in the header is checked before decoding, and the
 * decoded size after it. A refusal leaves its reason in `why`, and a decoded image is freed.
 */
#include "common/PictureFile.h"

#include <obs.h>

#include <QImageReader>
#include <QString>

#include <string>

namespace
{

// A side of exactly maxPictureSide still fits; zero does not.
bool SideFits(long long width, long long height)
{
	return width > 0 && height > 0 && width <= maxPictureSide && height <= maxPictureSide;
}

std::string SizeText(long long width, long long height)
{
	return std::to_string(width) + "x" + std::to_string(height);
}

std::string TooLarge(long long width, long long height)
{
	return "it is " + SizeText(width, height) + " pixels, larger than the largest picture (" +
	       std::to_string(maxPictureSide) + " pixels a side)";
}

// gs_image_file_free may release a texture, so it runs inside the graphics context.
void FreeDecoded(gs_image_file_t &image)
{
	obs_enter_graphics();
	gs_image_file_free(&image);
	obs_leave_graphics();
}

} // namespace

bool LoadPictureFile(const std::string &path, gs_image_file_t &image, std::string &why)
{
	// The header's size; a format the reader does not know is judged once decoded.
	QImageReader reader(QString::fromStdString(path));
	const QSize stated = reader.size();
	if (stated.isValid() && !SideFits(stated.width(), stated.height())) {
		why = TooLarge(stated.width(), stated.height());
		return false;
	}
	gs_image_file_init(&image, path.c_str());
	if (!image.loaded) {
		FreeDecoded(image);
		why = "it cannot be read";
		return false;
	}
	if (!SideFits(image.cx, image.cy)) {
		// The text is built first because freeing clears cx and cy.
		why = TooLarge(image.cx, image.cy);
		FreeDecoded(image);
		return false;
	}
	return true;
}
