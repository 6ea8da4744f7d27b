#pragma once

#include <cstdint>

class VideoFrameBuffer;

// The Test Camera's picture: colour bars that move by 8 pixels a frame and a clock of the
// time since the camera started (minutes, seconds, frame), drawn as segment digits. The
// picture depends on the frame number alone, so tests see the same frames on every run.
void DrawTestPattern(VideoFrameBuffer &buffer, uint64_t frameIndex, uint32_t framesPerSecond);
