/*
 * Draws UTF-8 text into a 32-bit pixel buffer with the bold sans-serif font that fontconfig finds.
 * The constructor opens the face once; without one, Measure returns 0 and Draw leaves the pixels
 * alone. Both walk the same code points and add the same advances, so a measured width can be used
 * to place the text. Both also set the size on the shared face, so calls on one painter must not
 * overlap.
 */
#include "GlyphPainter.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <vector>

namespace
{

std::vector<uint32_t> CodePoints(const std::string &utf8)
{
	std::vector<uint32_t> points;
	for (size_t i = 0; i < utf8.size();) {
		uint8_t lead = uint8_t(utf8[i]);
		int extra = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
		// A stray continuation byte or a sequence cut off by the end of the text becomes one '?',
		// and decoding goes on at the next byte.
		if (extra < 0 || i + extra >= utf8.size()) {
			points.push_back('?');
			++i;
			continue;
		}
		// The mask keeps the lead byte's payload: for C3 A9, C3 & 1F is 3, then 3 << 6 | 29 gives
		// E9.
		uint32_t point = extra == 0 ? lead : lead & (0x3F >> extra);
		for (int k = 1; k <= extra; ++k)
			point = (point << 6) | (uint8_t(utf8[i + k]) & 0x3F);
		points.push_back(point);
		i += extra + 1;
	}
	return points;
}

std::string FindFontFile()
{
	if (!FcInit())
		return {};
	FcPattern *pattern = FcNameParse(reinterpret_cast<const FcChar8 *>("sans-serif:bold"));
	FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
	FcDefaultSubstitute(pattern);
	FcResult result;
	FcPattern *match = FcFontMatch(nullptr, pattern, &result);
	std::string path;
	FcChar8 *file = nullptr;
	// The string belongs to the match, so it is copied before the pattern is destroyed.
	if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
		path = reinterpret_cast<const char *>(file);
	if (match)
		FcPatternDestroy(match);
	FcPatternDestroy(pattern);
	return path;
}

} // namespace

GlyphPainter::GlyphPainter()
{
	std::string path = FindFontFile();
	// FreeType calls return 0 on success.
	if (path.empty() || FT_Init_FreeType(&library))
		return;
	if (FT_New_Face(library, path.c_str(), 0, &face))
		face = nullptr;
}

GlyphPainter::~GlyphPainter()
{
	if (face)
		FT_Done_Face(face);
	if (library)
		FT_Done_FreeType(library);
}

int GlyphPainter::Measure(const std::string &utf8, int pixelSize)
{
	if (!face)
		return 0;
	FT_Set_Pixel_Sizes(face, 0, pixelSize);
	int width = 0;
	for (uint32_t point : CodePoints(utf8))
		if (!FT_Load_Char(face, point, FT_LOAD_DEFAULT))
			width += int(face->glyph->advance.x >> 6);
	return width;
}

void GlyphPainter::Draw(uint32_t *pixels, int width, int height, int x, int y, int pixelSize,
			const std::string &utf8, uint32_t rgb)
{
	if (!face)
		return;
	FT_Set_Pixel_Sizes(face, 0, pixelSize);
	const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
	for (uint32_t point : CodePoints(utf8)) {
		if (x >= width)
			break;
		if (FT_Load_Char(face, point, FT_LOAD_RENDER))
			continue;
		FT_GlyphSlot glyph = face->glyph;
		const FT_Bitmap &bitmap = glyph->bitmap;
		// y is the baseline; bitmap_top counts upwards from it, so it is subtracted.
		int left = x + glyph->bitmap_left, top = y - glyph->bitmap_top;
		for (unsigned row = 0; row < bitmap.rows; ++row) {
			int py = top + int(row);
			if (py < 0 || py >= height)
				continue;
			for (unsigned col = 0; col < bitmap.width; ++col) {
				int px = left + int(col);
				if (px < 0 || px >= width)
					continue;
				int alpha = bitmap.buffer[row * bitmap.pitch + col];
				if (!alpha)
					continue;
				uint32_t &pixel = pixels[size_t(py) * width + px];
				int pr = (pixel >> 16) & 0xFF, pg = (pixel >> 8) & 0xFF, pb = pixel & 0xFF;
				// Moves each channel towards the text colour by its coverage: from 0 to 255 at
				// alpha 128 gives 128, and alpha 255 gives the colour itself.
				pr += (r - pr) * alpha / 255;
				pg += (g - pg) * alpha / 255;
				pb += (b - pb) * alpha / 255;
				// The top byte of a touched pixel becomes 0.
				pixel = uint32_t(pr) << 16 | uint32_t(pg) << 8 | uint32_t(pb);
			}
		}
		x += int(glyph->advance.x >> 6);
	}
}
