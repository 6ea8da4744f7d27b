#pragma once

#include <graphics/image-file.h>

#include <string>

// Picture files the sources show, held to the largest texture libobs can take: a picture
// larger than that on a side is refused before any of it is decoded (its size is read
// from its header), as a media file's pictures are, since decoding it would only fill
// memory with pixels no texture can hold.

// The largest picture side shown: 8192 pixels, the largest texture of every graphics
// device libobs runs on.
const int maxPictureSide = 8192;

// Loads the picture at path into image (not yet a texture). False, with why it was not
// in `why`, when it cannot be read or is too large; the image is then not loaded.
bool LoadPictureFile(const std::string &path, gs_image_file_t &image, std::string &why);
