#pragma once

#include <cstddef>

// Reads the beauty bundle whole into a buffer from bmalloc (the caller frees it with
// bfree). It is looked for as "../../data/glowskin/graphics/face_beautification_v2.bundle"
// from the working directory, then in the library's own data folder
// ("data/glowskin/" beside the library), so a start from another folder still finds it.
// False (with one log line) when no candidate opens or the one that opens cannot be read.
bool ReadBeautyBundle(char **buffer, long *size);
