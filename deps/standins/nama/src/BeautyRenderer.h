#pragma once

#include "BeautyItem.h"

#include <string>

// The GL objects and passes of the beauty effect on one context. Every call but
// Forget needs that context current on the calling thread. Textures and framebuffers are
// made for the first frame size and reused until the size changes, so a steady stream of
// frames allocates nothing.
class BeautyRenderer
{
public:
	BeautyRenderer() = default;
	BeautyRenderer(const BeautyRenderer &) = delete;
	BeautyRenderer &operator=(const BeautyRenderer &) = delete;

	// Compiles the programs; false with the reason in Error().
	bool Create();
	// Deletes the GL objects (context current).
	void Release();
	// Drops the objects' names without calling GL (their context is gone).
	void Forget();

	const std::string &Error() const { return error; }

	// Formats are the engine's buffer format codes. False when a size or format is not
	// supported or GL reported an error.
	bool Render(const BeautyLevels &levels, int inFormat, const void *in, int outFormat,
		    void *out, int width, int height);

private:
	struct Target {
		unsigned texture = 0;
		unsigned framebuffer = 0;
	};
	struct Programs {
		unsigned decodeI420 = 0, decodePacked = 0, halve = 0, smooth = 0, blend = 0,
			 tone = 0;
		unsigned encodeY = 0, encodeUv = 0, encodePacked = 0;
	};

	bool Resize(int width, int height);
	void DeleteSized();
	void ForgetSized();
	void Upload(int inFormat, const void *in);
	// Each pass that runs returns true; a pass that its levels leave out draws nothing.
	bool Smooth(const BeautyLevels &levels);
	bool Tone(const BeautyLevels &levels, const Target &base, const Target &target);
	void Encode(const Target &picture, int outFormat, void *out);
	void Draw(unsigned program, unsigned framebuffer, int width, int height);

	std::string error;
	Programs programs;
	unsigned vertexArray = 0;
	int maxSize = 0;
	int width = 0, height = 0;
	unsigned planes[3] = {}; // Y, U, V of an I420 input
	unsigned packed = 0;     // an RGBA or BGRA input
	Target work[3];          // the decoded frame, then the steps' results in turn
	Target half[2];          // the frame at half size, smoothed in two directions
	Target lumaOut;          // Y of an I420 output
	Target chromaOut;        // U and V of an I420 output (two attachments)
	unsigned chromaSecond = 0;
	Target packedOut; // an RGBA or BGRA output
};
