/*
 * Creates textures that hold BGRX bytes unchanged and copies rectangles of pixels into them with
 * direct OpenGL calls. Both functions bind the texture through a scoped object that restores the
 * earlier binding, because libobs tracks GL state itself. Colour order is settled once, at
 * creation, so an upload converts nothing.
 */
#include "TextureUpload.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

namespace
{

// Binds the texture for a change and puts the previous binding back afterwards.
class BoundTexture
{
public:
	explicit BoundTexture(gs_texture_t *texture)
	{
		const auto *name = static_cast<const GLuint *>(gs_texture_get_obj(texture));
		// Read before the new binding is made, as the destructor puts this value back.
		glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
		if (name)
			glBindTexture(GL_TEXTURE_2D, *name);
		ok = name != nullptr;
	}
	~BoundTexture() { glBindTexture(GL_TEXTURE_2D, GLuint(previous)); }
	bool Ok() const { return ok; }

private:
	GLint previous = 0;
	bool ok = false;
};

} // namespace

gs_texture_t *CreateBgrxTexture(uint32_t width, uint32_t height)
{
	gs_texture_t *texture = gs_texture_create(width, height, GS_RGBA, 1, nullptr, 0);
	if (!texture)
		return nullptr;
	BoundTexture bound(texture);
	if (bound.Ok()) {
		// The swizzle is stored in the texture object, so setting it once is enough. Bytes 10, 20,
		// 30, 0 (B, G, R, X) are sampled as red 30, green 20, blue 10, alpha 1.
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_BLUE);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_RED);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
	}
	return texture;
}

void UploadBgrxRect(gs_texture_t *texture, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
		    const uint8_t *pixels, uint32_t stride)
{
	if (width == 0 || height == 0)
		return;
	BoundTexture bound(texture);
	if (!bound.Ok())
		return;
	GLint buffer = 0, rowLength = 0, alignment = 0;
	glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &buffer);
	glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
	glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
	// While a pixel buffer is bound, GL would take the pixels pointer as an offset into that
	// buffer.
	glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
	// GL counts the row length in pixels: a stride of 400 bytes is 100.
	glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(stride / 4));
	glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
	// The bytes go in as they are (B, G, R, X); the swizzle reads them the right way.
	glTexSubImage2D(GL_TEXTURE_2D, 0, GLint(x), GLint(y), GLsizei(width), GLsizei(height),
			GL_RGBA, GL_UNSIGNED_BYTE, pixels);
	glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
	glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
	glBindBuffer(GL_PIXEL_UNPACK_BUFFER, GLuint(buffer));
}
