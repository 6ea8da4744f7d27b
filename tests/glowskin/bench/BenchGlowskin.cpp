// bench_glowskin: the library's costs against their floors, in one run.
//  1. SkinwellFromI420 / SkinwellToI420 for every format at 1280x720 against the direct
//     libyuv call (goal <= 1.05 each).
//  2. SkinwellBeauty at 1280x720 I420 with every effect on, against a bare upload and
//     read-back of the same frame on the same context, the floor of any GL effect (printed;
//     no goal), and the heap allocations of our code per frame after the first (goal 0).
#include "../TestPicture.h"
#include "../../../deps/glowskin/src/BeautyGlContext.h"

#include "AllocationHooks.h"
#include "glowskin.h"

#include <libyuv/convert.h>
#include <libyuv/convert_from.h>
#include <libyuv/planar_functions.h>

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <link.h>
#include <new>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace
{

// Heap allocations while a frame renders, counted by who asks: our library and the engine
// stand-in (the goal), and everything else (EGL's context switch, the GL driver).
struct CodeRange {
	uintptr_t begin = 0, end = 0;
};
CodeRange ourCode[2];
std::atomic<bool> counting{false};
std::atomic<long> ourAllocations{0};
std::atomic<long> otherAllocations{0};

int NoteOurCode(dl_phdr_info *info, size_t, void *)
{
	const char *names[] = {"libglowskin.so", "libCNamaSDK.so"};
	for (int i = 0; i < 2; ++i) {
		if (!std::strstr(info->dlpi_name, names[i]))
			continue;
		for (int h = 0; h < info->dlpi_phnum; ++h) {
			const ElfW(Phdr) &header = info->dlpi_phdr[h];
			if (header.p_type == PT_LOAD && (header.p_flags & PF_X)) {
				ourCode[i].begin = info->dlpi_addr + header.p_vaddr;
				ourCode[i].end = ourCode[i].begin + header.p_memsz;
			}
		}
	}
	return 0;
}

} // namespace

void CountAllocation(void *caller)
{
	if (!counting.load(std::memory_order_relaxed))
		return;
	const auto address = reinterpret_cast<uintptr_t>(caller);
	for (const CodeRange &range : ourCode) {
		if (address >= range.begin && address < range.end) {
			ourAllocations.fetch_add(1, std::memory_order_relaxed);
			return;
		}
	}
	otherAllocations.fetch_add(1, std::memory_order_relaxed);
}

namespace
{

using Clock = std::chrono::steady_clock;
constexpr int width = 1280, height = 720;

// The best time per call of each of two functions, taken in alternating rounds so that
// both see the same machine load.
std::pair<double, double> BestOfRounds(const std::function<void()> &ours,
				       const std::function<void()> &floor, int calls, int rounds)
{
	double best[2] = {1e30, 1e30};
	for (int round = 0; round < rounds; ++round) {
		for (int which = 0; which < 2; ++which) {
			const std::function<void()> &run = which ? floor : ours;
			const auto start = Clock::now();
			for (int i = 0; i < calls; ++i)
				run();
			const double each =
			    std::chrono::duration<double, std::milli>(Clock::now() - start)
				.count() /
			    calls;
			best[which] = std::min(best[which], each);
		}
	}
	return {best[0], best[1]};
}

struct Packed {
	std::vector<uint8_t> bytes[3];
	uint8_t *planes[3] = {};
	int strides[3] = {};
	Packed(int rowBytes0, int rows0, int rowBytes1 = 0, int rows1 = 0, int rowBytes2 = 0,
	       int rows2 = 0)
	{
		const int rowBytes[] = {rowBytes0, rowBytes1, rowBytes2};
		const int rows[] = {rows0, rows1, rows2};
		for (int i = 0; i < 3; ++i) {
			bytes[i].assign(size_t(rowBytes[i]) * rows[i] + 1, 0);
			planes[i] = bytes[i].data();
			strides[i] = rowBytes[i];
		}
	}
};

void BenchConversions()
{
	const TestPicture i420 = TestPicture::Gradient(width, height);
	TestPicture back(width, height);
	const uint8_t *const *s = i420.Planes();
	const int *ss = i420.Strides();
	uint8_t *const *b = back.Planes();
	const int *bs = back.Strides();
	const int cw = width / 2, ch = height / 2;

	struct Format {
		const char *name;
		int format;
		Packed frame;
		std::function<void(Packed &)> from;
		std::function<void(Packed &)> to;
	};
	Format formats[] = {
	    {"NV12", GLOWSKIN_FORMAT_NV12, Packed(width, height, width, ch),
	     [&](Packed &f) {
		     libyuv::I420ToNV12(s[0], ss[0], s[1], ss[1], s[2], ss[2], f.planes[0],
					f.strides[0], f.planes[1], f.strides[1], width, height);
	     },
	     [&](Packed &f) {
		     libyuv::NV12ToI420(f.planes[0], f.strides[0], f.planes[1], f.strides[1], b[0],
					bs[0], b[1], bs[1], b[2], bs[2], width, height);
	     }},
	    {"YVYU", GLOWSKIN_FORMAT_YVYU, Packed(width * 2, height),
	     [&](Packed &f) {
		     libyuv::I420ToYUY2(s[0], ss[0], s[2], ss[2], s[1], ss[1], f.planes[0],
					f.strides[0], width, height);
	     },
	     [&](Packed &f) {
		     libyuv::YUY2ToI420(f.planes[0], f.strides[0], b[0], bs[0], b[2], bs[2], b[1],
					bs[1], width, height);
	     }},
	    {"YUY2", GLOWSKIN_FORMAT_YUY2, Packed(width * 2, height),
	     [&](Packed &f) {
		     libyuv::I420ToYUY2(s[0], ss[0], s[1], ss[1], s[2], ss[2], f.planes[0],
					f.strides[0], width, height);
	     },
	     [&](Packed &f) {
		     libyuv::YUY2ToI420(f.planes[0], f.strides[0], b[0], bs[0], b[1], bs[1], b[2],
					bs[2], width, height);
	     }},
	    {"UYVY", GLOWSKIN_FORMAT_UYVY, Packed(width * 2, height),
	     [&](Packed &f) {
		     libyuv::I420ToUYVY(s[0], ss[0], s[1], ss[1], s[2], ss[2], f.planes[0],
					f.strides[0], width, height);
	     },
	     [&](Packed &f) {
		     libyuv::UYVYToI420(f.planes[0], f.strides[0], b[0], bs[0], b[1], bs[1], b[2],
					bs[2], width, height);
	     }},
	    {"Y800", GLOWSKIN_FORMAT_Y800, Packed(width, height),
	     [&](Packed &f) {
		     libyuv::I420ToI400(s[0], ss[0], s[1], ss[1], s[2], ss[2], f.planes[0],
					f.strides[0], width, height);
	     },
	     [&](Packed &f) {
		     libyuv::I400ToI420(f.planes[0], f.strides[0], b[0], bs[0], b[1], bs[1], b[2],
					bs[2], width, height);
	     }},
	    {"I444", GLOWSKIN_FORMAT_I444, Packed(width, height, width, height, width, height),
	     [&](Packed &f) {
		     libyuv::I420ToI444(s[0], ss[0], s[1], ss[1], s[2], ss[2], f.planes[0],
					f.strides[0], f.planes[1], f.strides[1], f.planes[2],
					f.strides[2], width, height);
	     },
	     [&](Packed &f) {
		     libyuv::I444ToI420(f.planes[0], f.strides[0], f.planes[1], f.strides[1],
					f.planes[2], f.strides[2], b[0], bs[0], b[1], bs[1], b[2],
					bs[2], width, height);
	     }},
	};
	(void)cw;
	for (Format &f : formats) {
		const auto from = BestOfRounds(
		    [&] {
			    SkinwellFromI420(s, ss, f.frame.planes, f.frame.strides, f.format,
					     width, height);
		    },
		    [&] { f.from(f.frame); }, 40, 15);
		std::printf(
		    "ratio SkinwellFromI420 %s against libyuv at 1280x720: %.3f (goal <= 1.05)\n",
		    f.name, from.first / from.second);
		const auto to = BestOfRounds(
		    [&] {
			    SkinwellToI420(f.frame.planes, f.frame.strides, f.format, b, bs, width,
					   height);
		    },
		    [&] { f.to(f.frame); }, 40, 15);
		std::printf(
		    "ratio SkinwellToI420 %s against libyuv at 1280x720: %.3f (goal <= 1.05)\n",
		    f.name, to.first / to.second);
	}
}

// The floor: the same three planes uploaded into textures and read back from them.
class UploadReadBack
{
public:
	explicit UploadReadBack(BeautyGlContext *context) : context(context)
	{
		eglMakeCurrent(context->display, context->surface, context->surface,
			       context->context);
		const int sizes[3][2] = {
		    {width, height}, {width / 2, height / 2}, {width / 2, height / 2}};
		glGenTextures(3, textures);
		glGenFramebuffers(3, framebuffers);
		for (int i = 0; i < 3; ++i) {
			glBindTexture(GL_TEXTURE_2D, textures[i]);
			glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
			glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, sizes[i][0], sizes[i][1], 0, GL_RED,
				     GL_UNSIGNED_BYTE, nullptr);
			glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[i]);
			glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
					       textures[i], 0);
		}
		eglMakeCurrent(context->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
	}

	// Switches to the context and back, as SkinwellBeauty does.
	void Run(const uint8_t *in, uint8_t *out)
	{
		eglMakeCurrent(context->display, context->surface, context->surface,
			       context->context);
		const int sizes[3][2] = {
		    {width, height}, {width / 2, height / 2}, {width / 2, height / 2}};
		glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
		glPixelStorei(GL_PACK_ALIGNMENT, 1);
		size_t offset = 0;
		for (int i = 0; i < 3; ++i) {
			glBindTexture(GL_TEXTURE_2D, textures[i]);
			glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, sizes[i][0], sizes[i][1], GL_RED,
					GL_UNSIGNED_BYTE, in + offset);
			glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[i]);
			glReadPixels(0, 0, sizes[i][0], sizes[i][1], GL_RED, GL_UNSIGNED_BYTE,
				     out + offset);
			offset += size_t(sizes[i][0]) * sizes[i][1];
		}
		eglMakeCurrent(context->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
	}

private:
	BeautyGlContext *context;
	GLuint textures[3] = {};
	GLuint framebuffers[3] = {};
};

int BenchBeauty()
{
	BeautyGlContext *context = SkinwellOpenglInit();
	void *handle = SkinwellBeautyInit();
	if (!context || !handle) {
		std::fprintf(stderr, "the beauty library did not start\n");
		return 1;
	}
	const int levels[][2] = {{GLOWSKIN_PARAM_BLUR, 70},
				 {GLOWSKIN_PARAM_COLOR, 30},
				 {GLOWSKIN_PARAM_RED, 30},
				 {GLOWSKIN_PARAM_SHARPEN, 20},
				 {GLOWSKIN_PARAM_FILTER_LEVEL, 60}};
	for (const auto &level : levels)
		SkinwellBeautySetparam(handle, level[0], level[1]);
	SkinwellBeautySetfilter(handle, "natural");

	std::vector<uint8_t> in = TestPicture::NoisyFace(width, height).Packed();
	std::vector<uint8_t> out(in.size());
	UploadReadBack floor(context);
	auto beauty = [&] {
		SkinwellBeauty(handle, context, in.data(), GLOWSKIN_FORMAT_I420, out.data(),
			       GLOWSKIN_FORMAT_I420, width, height);
	};
	beauty(); // the first frame makes the textures
	floor.Run(in.data(), out.data());

	const auto times = BestOfRounds(
	    beauty, [&] { floor.Run(in.data(), out.data()); }, 5, 6);
	// No goal is set for the render itself: printed for the record.
	std::printf("SkinwellBeauty at 1280x720 I420, every effect on: %.2f ms per frame; bare "
		    "upload and read-back: %.2f ms per frame; ratio %.1f\n",
		    times.first, times.second, times.first / times.second);

	constexpr int frames = 20;
	dl_iterate_phdr(NoteOurCode, nullptr);
	counting = true;
	for (int i = 0; i < frames; ++i)
		beauty();
	counting = false;
	std::printf("heap allocations per frame by EGL and the GL driver: %.1f\n",
		    double(otherAllocations.load()) / frames);
	std::printf("ratio heap allocations per SkinwellBeauty frame after the first in glowskin "
		    "and the engine: %.2f (goal <= 0)\n",
		    double(ourAllocations.load()) / frames);

	SkinwellBeautyUninit(handle);
	SkinwellOpenglUninit(context);
	return 0;
}

} // namespace

int main()
{
	BenchConversions();
	return BenchBeauty();
}
