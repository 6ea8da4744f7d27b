#pragma once

#include <obs.h>

#include <cstdint>

// Screen pictures in GL textures, in one copy. libobs's own upload of a dynamic BGRX
// texture copies a whole frame twice and reorders every pixel on the way (into its pixel
// buffer, then into a texture stored as RGBA); a screen picture is the largest a source
// uploads, and often only a part of it changed. Graphics thread, inside the graphics
// context.

// A texture for BGRX pictures of that size: stored as the bytes come and read through the
// texture's swizzle (red and blue exchanged, alpha 1), so uploads are plain copies.
gs_texture_t *CreateBgrxTexture(uint32_t width, uint32_t height);

// Copies a rectangle of BGRX pixels (`stride` bytes a row) to x, y of such a texture. The
// GL state libobs keeps (the bound texture and pixel buffer, the unpack layout) is as it
// was afterwards.
void UploadBgrxRect(gs_texture_t *texture, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
		    const uint8_t *pixels, uint32_t stride);
