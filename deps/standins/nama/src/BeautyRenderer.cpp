/*
 * Runs a frame through a chain of OpenGL passes: upload and decode to a float texture, optional
 * smoothing at half size, optional tone and colour, then encoding and reading back into the
 * caller's buffer. Programs are built once by Create, while textures and framebuffers follow the
 * frame size and are rebuilt when it changes. Passes share fixed texture units and the bound
 * framebuffer, so the order of binding and drawing matters. The same GL context must be current
 * for creating, rendering and releasing; Forget drops the object names without any GL call.
 */
#include "BeautyRenderer.h"
#include "BeautyShaders.h"

#include "CNamaSDK.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

namespace
{

// Create ties each sampler to one of these units, and the passes bind their inputs to match.
enum TextureUnit { UnitFirst = 0, UnitSecond = 1, UnitThird = 2 };

// Returns 0 and puts the compiler's log in error on failure. With a null common part only body is
// compiled, which the parts + 1 below selects.
GLuint CompileShader(GLenum kind, const char *common, const char *body, std::string &error)
{
	GLuint shader = glCreateShader(kind);
	const char *parts[] = {common, body};
	glShaderSource(shader, common ? 2 : 1, common ? parts : parts + 1, nullptr);
	glCompileShader(shader);
	GLint ok = GL_FALSE;
	glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
	if (!ok) {
		char log[1024] = {};
		glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
		error = std::string("shader: ") + log;
		glDeleteShader(shader);
		return 0;
	}
	return shader;
}

// Links the shared full-frame vertex shader with one fragment body. It returns 0 with the reason
// in error and leaves no shader or program behind on failure.
GLuint BuildProgram(const char *fragmentBody, std::string &error)
{
	GLuint vertex = CompileShader(GL_VERTEX_SHADER, nullptr, BeautyShaderFullFrame, error);
	GLuint fragment =
	    vertex ? CompileShader(GL_FRAGMENT_SHADER, BeautyShaderCommon, fragmentBody, error) : 0;
	if (!fragment) {
		// When the vertex shader itself failed this deletes name 0, which GL ignores.
		glDeleteShader(vertex);
		return 0;
	}
	GLuint program = glCreateProgram();
	glAttachShader(program, vertex);
	glAttachShader(program, fragment);
	glLinkProgram(program);
	// An attached shader is only marked for deletion here and goes away together with the program.
	glDeleteShader(vertex);
	glDeleteShader(fragment);
	GLint ok = GL_FALSE;
	glGetProgramiv(program, GL_LINK_STATUS, &ok);
	if (!ok) {
		char log[1024] = {};
		glGetProgramInfoLog(program, sizeof(log), nullptr, log);
		error = std::string("program: ") + log;
		glDeleteProgram(program);
		return 0;
	}
	return program;
}

// A sampler's unit is stored in the program, so setting it once after linking lasts for later
// draws. The program is left in use.
void BindSampler(GLuint program, const char *name, int unit)
{
	glUseProgram(program);
	glUniform1i(glGetUniformLocation(program, name), unit);
}

GLuint MakeTexture(GLint internalFormat, GLenum format, GLenum type, int width, int height,
		   GLint filter = GL_NEAREST)
{
	GLuint texture = 0;
	glGenTextures(1, &texture);
	glBindTexture(GL_TEXTURE_2D, texture);
	// texelFetch needs a complete texture: no mipmaps.
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	// The null data pointer reserves storage without filling it; uploads or draws supply the
	// content later.
	glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, type, nullptr);
	return texture;
}

// Creates the framebuffer on first use, so a second call can add another attachment to it. It
// stays bound on return, which Resize relies on for glDrawBuffers.
void AttachTarget(unsigned &framebuffer, GLenum attachment, GLuint texture)
{
	if (!framebuffer)
		glGenFramebuffers(1, &framebuffer);
	glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
	glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, texture, 0);
}

void BindTexture(int unit, GLuint texture)
{
	glActiveTexture(GL_TEXTURE0 + unit);
	glBindTexture(GL_TEXTURE_2D, texture);
}

// A name that the linked program does not use gives -1, and glUniform calls ignore that location.
GLint Uniform(GLuint program, const char *name)
{
	return glGetUniformLocation(program, name);
}

} // namespace

// Stops at the first failure with the reason in error. Objects made before that stay recorded, so
// Release can still delete them.
bool BeautyRenderer::Create()
{
	struct {
		unsigned *program;
		const char *body;
	} builds[] = {
	    {&programs.decodeI420, BeautyShaderDecodeI420},
	    {&programs.decodePacked, BeautyShaderDecodePacked},
	    {&programs.smooth, BeautyShaderSmooth},
	    {&programs.halve, BeautyShaderHalve},
	    {&programs.blend, BeautyShaderBlend},
	    {&programs.tone, BeautyShaderTone},
	    {&programs.encodeY, BeautyShaderEncodeY},
	    {&programs.encodeUv, BeautyShaderEncodeUv},
	    {&programs.encodePacked, BeautyShaderEncodePacked},
	};
	for (auto &build : builds) {
		*build.program = BuildProgram(build.body, error);
		if (!*build.program)
			return false;
	}
	BindSampler(programs.decodeI420, "planeY", UnitFirst);
	BindSampler(programs.decodeI420, "planeU", UnitSecond);
	BindSampler(programs.decodeI420, "planeV", UnitThird);
	BindSampler(programs.blend, "original", UnitFirst);
	BindSampler(programs.blend, "smoothed", UnitSecond);
	BindSampler(programs.tone, "base", UnitFirst);
	BindSampler(programs.tone, "original", UnitSecond);
	for (unsigned program : {programs.decodePacked, programs.halve, programs.smooth,
				 programs.encodeY, programs.encodeUv, programs.encodePacked})
		BindSampler(program, "picture", UnitFirst);
	glUseProgram(0);
	// A core profile context refuses to draw without a bound vertex array, even though no vertex
	// attributes are set up here.
	glGenVertexArrays(1, &vertexArray);
	glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
	if (glGetError() != GL_NO_ERROR) {
		error = "GL error while setting up";
		return false;
	}
	return true;
}

// Needs the owning context current, since it deletes by name before Forget clears the names.
void BeautyRenderer::Release()
{
	DeleteSized();
	for (unsigned program : {programs.decodeI420, programs.decodePacked, programs.smooth,
				 programs.halve, programs.blend, programs.tone, programs.encodeY,
				 programs.encodeUv, programs.encodePacked}) {
		if (program)
			glDeleteProgram(program);
	}
	if (vertexArray)
		glDeleteVertexArrays(1, &vertexArray);
	Forget();
}

// Makes no GL call, so it also works once the context is gone. The zeroed tone program makes
// Render refuse until Create runs again.
void BeautyRenderer::Forget()
{
	programs = Programs();
	vertexArray = 0;
	ForgetSized();
}

void BeautyRenderer::ForgetSized()
{
	// A zero size no longer equals a real frame's size, so the next Resize builds everything
	// again.
	width = height = 0;
	for (unsigned &plane : planes)
		plane = 0;
	packed = chromaSecond = 0;
	for (Target &target : work)
		target = Target();
	half[0] = half[1] = Target();
	lumaOut = chromaOut = packedOut = Target();
}

void BeautyRenderer::DeleteSized()
{
	GLuint textures[] = {planes[0],        planes[1],       planes[2],         packed,
			     work[0].texture,  work[1].texture, work[2].texture,   half[0].texture,
			     half[1].texture,  lumaOut.texture, chromaOut.texture, chromaSecond,
			     packedOut.texture};
	GLuint framebuffers[] = {work[0].framebuffer,   work[1].framebuffer,  work[2].framebuffer,
				 half[0].framebuffer,   half[1].framebuffer,  lumaOut.framebuffer,
				 chromaOut.framebuffer, packedOut.framebuffer};
	// Names that are still 0 are skipped by GL, so a partly built set can be deleted the same way.
	glDeleteTextures(sizeof(textures) / sizeof(*textures), textures);
	glDeleteFramebuffers(sizeof(framebuffers) / sizeof(*framebuffers), framebuffers);
	ForgetSized();
}

bool BeautyRenderer::Resize(int newWidth, int newHeight)
{
	if (newWidth == width && newHeight == height)
		return true;
	// Must come before the new size is stored, because it resets width and height to 0.
	DeleteSized();
	width = newWidth;
	height = newHeight;
	// Rounding up keeps the last column and row of odd sizes: 641 x 481 gives chroma planes of 321
	// x 241.
	const int chromaWidth = (width + 1) / 2, chromaHeight = (height + 1) / 2;
	planes[0] = MakeTexture(GL_R8, GL_RED, GL_UNSIGNED_BYTE, width, height);
	planes[1] = MakeTexture(GL_R8, GL_RED, GL_UNSIGNED_BYTE, chromaWidth, chromaHeight);
	planes[2] = MakeTexture(GL_R8, GL_RED, GL_UNSIGNED_BYTE, chromaWidth, chromaHeight);
	packed = MakeTexture(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, width, height);
	for (Target &target : work) {
		target.texture = MakeTexture(GL_RGBA32F, GL_RGBA, GL_FLOAT, width, height);
		AttachTarget(target.framebuffer, GL_COLOR_ATTACHMENT0, target.texture);
	}
	// Two half-size targets let the smoothing passes alternate, as a pass must not read the
	// texture it writes.
	for (Target &target : half) {
		target.texture = MakeTexture(GL_RGBA16F, GL_RGBA, GL_FLOAT, chromaWidth,
					     chromaHeight, GL_LINEAR);
		AttachTarget(target.framebuffer, GL_COLOR_ATTACHMENT0, target.texture);
	}
	lumaOut.texture = MakeTexture(GL_R8, GL_RED, GL_UNSIGNED_BYTE, width, height);
	AttachTarget(lumaOut.framebuffer, GL_COLOR_ATTACHMENT0, lumaOut.texture);
	chromaOut.texture = MakeTexture(GL_R8, GL_RED, GL_UNSIGNED_BYTE, chromaWidth, chromaHeight);
	chromaSecond = MakeTexture(GL_R8, GL_RED, GL_UNSIGNED_BYTE, chromaWidth, chromaHeight);
	AttachTarget(chromaOut.framebuffer, GL_COLOR_ATTACHMENT0, chromaOut.texture);
	AttachTarget(chromaOut.framebuffer, GL_COLOR_ATTACHMENT1, chromaSecond);
	// The draw buffer list belongs to the framebuffer bound just above. By default only attachment
	// 0 is written, so without this the second chroma plane would get nothing.
	const GLenum both[] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
	glDrawBuffers(2, both);
	packedOut.texture = MakeTexture(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, width, height);
	AttachTarget(packedOut.framebuffer, GL_COLOR_ATTACHMENT0, packedOut.texture);
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	return glGetError() == GL_NO_ERROR;
}

bool BeautyRenderer::Render(const BeautyLevels &levels, int inFormat, const void *in, int outFormat,
			    void *out, int frameWidth, int frameHeight)
{
	// The tone program is 0 before Create and after Forget, so such calls end here before any GL
	// call.
	if (!programs.tone || frameWidth > maxSize || frameHeight > maxSize)
		return false;
	// Earlier errors of this context are not this frame's.
	for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
	}
	if (!Resize(frameWidth, frameHeight)) {
		error = "cannot make the frame's textures";
		// Also resets the stored size. Otherwise the next frame of this size would pass Resize's
		// early return and use incomplete textures.
		DeleteSized();
		return false;
	}
	glBindVertexArray(vertexArray);
	Upload(inFormat, in);
	// work[0] holds the decoded frame; each step writes a target its inputs are not.
	const Target *picture = &work[0];
	if (Smooth(levels))
		picture = &work[1];
	// The target depends on whether Smooth ran: without it tone goes from work[0] to work[1], with
	// it from work[1] to work[2]. If neither step runs, the decoded frame is encoded directly.
	if (Tone(levels, *picture, picture == &work[0] ? work[1] : work[2]))
		picture = picture == &work[0] ? &work[1] : &work[2];
	Encode(*picture, outFormat, out);
	glBindVertexArray(0);
	// Covers every step since the errors were drained, including the read back into out.
	return glGetError() == GL_NO_ERROR;
}

void BeautyRenderer::Upload(int inFormat, const void *in)
{
	// Rows are back to back. With GL's default alignment of 4, a 641-byte row would be read as 644
	// bytes and the picture would shear.
	glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
	glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
	if (inFormat == FU_FORMAT_I420_BUFFER) {
		const int chromaWidth = (width + 1) / 2, chromaHeight = (height + 1) / 2;
		const auto *bytes = static_cast<const unsigned char *>(in);
		// For 641 x 481, U starts at byte 308321 and V at 385682, which is 321 x 241 bytes
		// further. The size_t casts keep the products out of int range limits.
		const unsigned char *starts[] = {bytes, bytes + size_t(width) * height,
						 bytes + size_t(width) * height +
						     size_t(chromaWidth) * chromaHeight};
		for (int i = 0; i < 3; ++i) {
			// Plane i goes to unit i, matching the planeY, planeU and planeV samplers set in
			// Create.
			BindTexture(i, planes[i]);
			glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, i ? chromaWidth : width,
					i ? chromaHeight : height, GL_RED, GL_UNSIGNED_BYTE,
					starts[i]);
		}
		Draw(programs.decodeI420, work[0].framebuffer, width, height);
		return;
	}
	BindTexture(UnitFirst, packed);
	// GL reorders BGRA bytes during the upload, so one decode program serves both layouts. Any
	// format other than I420 and BGRA is taken as RGBA.
	glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height,
			inFormat == FU_FORMAT_BGRA_BUFFER ? GL_BGRA : GL_RGBA, GL_UNSIGNED_BYTE,
			in);
	Draw(programs.decodePacked, work[0].framebuffer, width, height);
}

// Returns false without drawing when blur is off; otherwise the result is in work[1] and work[0]
// still holds the decoded frame, which Tone needs.
bool BeautyRenderer::Smooth(const BeautyLevels &levels)
{
	if (levels.blur <= 0.0f)
		return false;
	// Maps the 0..6 level to 0..1, so a blur of 3 gives 0.5.
	const float strength = levels.blur / 6.0f;
	const float rangeSigma[] = {0.05f, 0.12f, 0.08f}; // clear, heavy, fine
	// Has no range check of its own and relies on BeautyItem holding blurType to 0..2.
	const float sigma = rangeSigma[levels.blurType];
	const int halfWidth = (width + 1) / 2, halfHeight = (height + 1) / 2;
	BindTexture(UnitFirst, work[0].texture);
	Draw(programs.halve, half[0].framebuffer, halfWidth, halfHeight);

	GLuint program = programs.smooth;
	glUseProgram(program);
	// At strength 0.5 the step is 1.75 with heavyBlur and 1.375 without.
	glUniform1f(Uniform(program, "stepSize"),
		    1.0f + strength * (levels.heavyBlur ? 1.5f : 0.75f));
	// The Gaussian factor 1 / (2 sigma²), computed once per frame: sigma 0.05 gives 200 and 0.12
	// about 34.7, so a larger sigma tolerates larger differences.
	glUniform1f(Uniform(program, "rangeScale"), 1.0f / (2.0f * sigma * sigma));
	const GLint direction = Uniform(program, "direction");
	// The horizontal pass goes from half[0] to half[1] and the vertical pass back again, so the
	// smoothed picture ends in half[0].
	glUniform2i(direction, 1, 0);
	BindTexture(UnitFirst, half[0].texture);
	Draw(program, half[1].framebuffer, halfWidth, halfHeight);
	glUniform2i(direction, 0, 1);
	BindTexture(UnitFirst, half[1].texture);
	Draw(program, half[0].framebuffer, halfWidth, halfHeight);

	program = programs.blend;
	glUseProgram(program);
	glUniform1f(Uniform(program, "blurAmount"), strength);
	glUniform1i(Uniform(program, "skinDetect"), levels.skinDetect ? 1 : 0);
	BindTexture(UnitFirst, work[0].texture);
	BindTexture(UnitSecond, half[0].texture);
	Draw(program, work[1].framebuffer, width, height);
	return true;
}

// Returns false without drawing when nothing is to be changed, and the caller then keeps base. The
// target must be neither base nor work[0], since both are read.
bool BeautyRenderer::Tone(const BeautyLevels &levels, const Target &base, const Target &target)
{
	// A preset at filter level 0 counts as absent. At the default level of 1 any preset, "origin"
	// included, is enough to make this pass run.
	const BeautyPreset *preset = levels.filterLevel > 0.0f ? levels.preset : nullptr;
	if (levels.sharpen <= 0.0f && levels.color <= 0.0f && levels.red <= 0.0f && !preset)
		return false;
	const GLuint program = programs.tone;
	glUseProgram(program);
	glUniform1f(Uniform(program, "sharpen"), levels.sharpen);
	glUniform1f(Uniform(program, "whiten"), levels.color * 2.0f);
	glUniform1f(Uniform(program, "rosy"), levels.red);
	// Written on each run because uniforms keep their last value. Without a preset, the shape and
	// gain below still hold those of an earlier frame.
	glUniform1f(Uniform(program, "presetLevel"), preset ? levels.filterLevel : 0.0f);
	if (preset) {
		glUniform3f(Uniform(program, "presetShape"), preset->saturation, preset->contrast,
			    preset->lift);
		glUniform3fv(Uniform(program, "presetGain"), 1, preset->gain);
	}
	BindTexture(UnitFirst, base.texture);
	BindTexture(UnitSecond, work[0].texture);
	Draw(program, target.framebuffer, width, height);
	return true;
}

void BeautyRenderer::Encode(const Target &picture, int outFormat, void *out)
{
	// Stays bound for both I420 draws below, as Draw does not touch texture bindings.
	BindTexture(UnitFirst, picture.texture);
	// Output rows are packed without padding, so the default alignment of 4 would write past the
	// row ends for odd widths.
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	glPixelStorei(GL_PACK_ROW_LENGTH, 0);
	if (outFormat != FU_FORMAT_I420_BUFFER) {
		Draw(programs.encodePacked, packedOut.framebuffer, width, height);
		// Reads from the framebuffer that Draw has just left bound.
		glReadBuffer(GL_COLOR_ATTACHMENT0);
		glReadPixels(0, 0, width, height,
			     outFormat == FU_FORMAT_BGRA_BUFFER ? GL_BGRA : GL_RGBA,
			     GL_UNSIGNED_BYTE, out);
		return;
	}
	const int chromaWidth = (width + 1) / 2, chromaHeight = (height + 1) / 2;
	auto *bytes = static_cast<unsigned char *>(out);
	Draw(programs.encodeY, lumaOut.framebuffer, width, height);
	glReadBuffer(GL_COLOR_ATTACHMENT0);
	glReadPixels(0, 0, width, height, GL_RED, GL_UNSIGNED_BYTE, bytes);
	bytes += size_t(width) * height;
	Draw(programs.encodeUv, chromaOut.framebuffer, chromaWidth, chromaHeight);
	// One draw filled both chroma planes, but each attachment must be selected and read
	// separately: attachment 0 follows Y, and attachment 1 comes after it.
	glReadBuffer(GL_COLOR_ATTACHMENT0);
	glReadPixels(0, 0, chromaWidth, chromaHeight, GL_RED, GL_UNSIGNED_BYTE, bytes);
	glReadBuffer(GL_COLOR_ATTACHMENT1);
	glReadPixels(0, 0, chromaWidth, chromaHeight, GL_RED, GL_UNSIGNED_BYTE,
		     bytes + size_t(chromaWidth) * chromaHeight);
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Textures, uniforms and the vertex array must be set before the call. The framebuffer stays bound
// afterwards, which Encode needs for reading back.
void BeautyRenderer::Draw(unsigned program, unsigned framebuffer, int drawWidth, int drawHeight)
{
	glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
	// Set for each draw because full-size and half-size targets alternate within a frame.
	glViewport(0, 0, drawWidth, drawHeight);
	glUseProgram(program);
	glDrawArrays(GL_TRIANGLES, 0, 3);
}
