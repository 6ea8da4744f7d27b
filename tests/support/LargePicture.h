#pragma once

#include <QString>

// Writes a grey PNG of width x height pixels of one shade, its rows compressed as they are
// made: 16000 x 12000 pixels take a few hundred kilobytes on the disk (and no picture in
// memory), as a hostile or careless file would. False when it could not be written.
bool WriteLargePicture(const QString &path, int width, int height, int shade = 0x80);

// The most memory the process has held so far, in bytes (its peak resident set).
long long PeakResidentBytes();

// Sizes at the edge of the largest texture, 8192 pixels a side: a thin picture as long as it
// on either side, which fits, and one pixel longer on either side, which does not.
struct TextureEdgeSize {
	int width;
	int height;
	bool fits;
};
extern const TextureEdgeSize textureEdgeSizes[4];
