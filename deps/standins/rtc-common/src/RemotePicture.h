#pragma once

#include <cstdint>
#include <string>

class GlyphPainter;

// The picture of a remote user's stream as the stand-in shows it: a colour field of the
// user's own hue with bands that move over time, and the user's id across the middle.
// A stream that is not live or whose video is muted gets a dark card with the id.
struct RemotePictureState {
	std::string userId;
	int mediaType = 1;
	bool live = false;
	bool videoMuted = false;
	double seconds = 0; // time since the view started
};

void PaintRemotePicture(uint32_t *pixels, int width, int height, const RemotePictureState &state,
			GlyphPainter &glyphs);
