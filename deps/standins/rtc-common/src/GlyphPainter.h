#pragma once

#include <cstdint>
#include <string>

typedef struct FT_LibraryRec_ *FT_Library;
typedef struct FT_FaceRec_ *FT_Face;

// Text on a 32-bit 0x00RRGGBB picture through FreeType, with a bold sans-serif face that
// fontconfig finds. Without a font it draws nothing. One thread at a time.
class GlyphPainter
{
public:
	GlyphPainter();
	~GlyphPainter();
	GlyphPainter(const GlyphPainter &) = delete;
	GlyphPainter &operator=(const GlyphPainter &) = delete;

	bool HasFont() const { return face != nullptr; }
	int Measure(const std::string &utf8, int pixelSize);
	// baseline y; clipped to the picture.
	void Draw(uint32_t *pixels, int width, int height, int x, int y, int pixelSize,
		  const std::string &utf8, uint32_t rgb);

private:
	FT_Library library = nullptr;
	FT_Face face = nullptr;
};
