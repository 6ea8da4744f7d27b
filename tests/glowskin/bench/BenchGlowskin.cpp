// bench_glowskin: the library's costs against their floors, in one run.
//  1. SkinwellFromI420 / SkinwellToI420 for every format at 1280x720 against the direct
//     libyuv call (goal <= 1.05 each).
//  2. SkinwellBeauty at 1280x720 I420 with every effect on, against the stand-in engine's
//     own shader passes (its renderer with the same levels) run bare on the same frames on
//     the same context, made current once (goal <= 1.2); the heap allocations of our code
//     per frame after the first (goal 0).
//  3. The beauty filter on a hidden Test Camera: the process's CPU against the hidden
//     camera alone, in alternated turns (goal <= 1.1), with the camera shown for the record.
// Run under an X display (the third part starts libobs): xvfb-run -a bin/bench_glowskin
#include "../TestPicture.h"
#include "../../../deps/glowskin/src/BeautyGlContext.h"
#include "BeautyItem.h"
#include "BeautyRenderer.h"
#include "CNamaSDK.h"
#include "HiddenBeautyCost.h"

#include "AllocationHooks.h"
#include "glowskin.h"

#include <libyuv/convert.h>
#include <libyuv/convert_from.h>
#include <libyuv/planar_functions.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <link.h>
#include <new>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <functional>
#include <memory>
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

// The median time per call of each of two functions, called in turn (which goes first
// alternates), so that both see the same machine load and the same caches: each call
// finds the buffers as the other side's last call left them.
std::pair<double, double> MedianOfAlternateCalls(const std::function<void()> &ours,
						 const std::function<void()> &floor, int calls)
{
	std::vector<double> times[2];
	for (int call = 0; call < calls; ++call) {
		for (int turn = 0; turn < 2; ++turn) {
			const int which = (turn + call) % 2;
			const auto start = Clock::now();
			(which ? floor : ours)();
			times[which].push_back(
			    std::chrono::duration<double, std::milli>(Clock::now() - start).count());
		}
	}
	for (std::vector<double> &side : times)
		std::nth_element(side.begin(), side.begin() + long(side.size() / 2), side.end());
	return {times[0][times[0].size() / 2], times[1][times[1].size() / 2]};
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
		const auto from = MedianOfAlternateCalls(
		    [&] {
			    SkinwellFromI420(s, ss, f.frame.planes, f.frame.strides, f.format,
					     width, height);
		    },
		    [&] { f.from(f.frame); }, 301);
		std::printf(
		    "ratio SkinwellFromI420 %s against libyuv at 1280x720: %.3f (goal <= 1.05)\n",
		    f.name, from.first / from.second);
		const auto to = MedianOfAlternateCalls(
		    [&] {
			    SkinwellToI420(f.frame.planes, f.frame.strides, f.format, b, bs, width,
					   height);
		    },
		    [&] { f.to(f.frame); }, 301);
		std::printf(
		    "ratio SkinwellToI420 %s against libyuv at 1280x720: %.3f (goal <= 1.05)\n",
		    f.name, to.first / to.second);
	}
}

// The floor: the stand-in engine's renderer on the library's context, current for the
// whole batch, with the levels SkinwellBeauty's handle has below. What SkinwellBeauty adds
// is its own: the engine's calls and lock, and a switch to its context and back per frame.
class BarePasses
{
public:
	explicit BarePasses(BeautyGlContext *context) : context(context)
	{
		std::ifstream file(KORVO_BEAUTY_BUNDLE, std::ios::binary);
		std::stringstream text;
		text << file.rdbuf();
		const std::string bytes = text.str();
		std::string error;
		BeautyBundle bundle;
		if (!bundle.Parse(bytes.data(), bytes.size(), error)) {
			std::fprintf(stderr, "the beauty bundle: %s\n", error.c_str());
			return;
		}
		item = std::make_unique<BeautyItem>(std::move(bundle));
		// SkinwellBeautyInit's fixed parameters, then SkinwellBeautySetparam's scales.
		item->SetNumber("skin_detect", 1);
		item->SetNumber("heavy_blur", 0);
		item->SetNumber("blur_type", 2);
		item->SetNumber("blur_level", 70 * 6.0 / 100);
		item->SetNumber("color_level", 30 * 2.0 / 100);
		item->SetNumber("red_level", 30 * 2.0 / 100);
		item->SetNumber("sharpen", 20 / 100.0);
		item->SetNumber("filter_level", 60 / 100.0);
		item->SetText("filter_name", "natural");
		Enter();
		ready = renderer.Create();
		Leave();
	}
	~BarePasses()
	{
		Enter();
		renderer.Release();
		Leave();
	}

	bool Ready() const { return ready; }
	void Enter() const
	{
		eglMakeCurrent(context->display, context->surface, context->surface,
			       context->context);
	}
	void Leave() const
	{
		eglMakeCurrent(context->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
	}
	// With the context current.
	bool Run(const uint8_t *in, uint8_t *out)
	{
		return renderer.Render(item->Levels(), FU_FORMAT_I420_BUFFER, in,
				       FU_FORMAT_I420_BUFFER, out, width, height);
	}

private:
	BeautyGlContext *context;
	std::unique_ptr<BeautyItem> item;
	BeautyRenderer renderer;
	bool ready = false;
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
	std::vector<uint8_t> out(in.size()), bareOut(in.size());
	BarePasses bare(context);
	if (!bare.Ready()) {
		std::fprintf(stderr, "the bare passes did not build\n");
		return 1;
	}
	auto beauty = [&] {
		SkinwellBeauty(handle, context, in.data(), GLOWSKIN_FORMAT_I420, out.data(),
			       GLOWSKIN_FORMAT_I420, width, height);
	};
	// The first frame of each makes its textures.
	beauty();
	bare.Enter();
	bare.Run(in.data(), bareOut.data());
	bare.Leave();
	if (out != bareOut) {
		std::fprintf(stderr, "SkinwellBeauty and the bare passes differ\n");
		return 1;
	}

	// Alternating batches of 4 frames; the best batch of each side.
	constexpr int frames = 4, rounds = 8;
	double best[2] = {1e30, 1e30};
	for (int round = 0; round < rounds; ++round) {
		for (int which = 0; which < 2; ++which) {
			const bool ours = (which == 0) == (round % 2 == 0);
			if (!ours)
				bare.Enter();
			const auto start = Clock::now();
			for (int i = 0; i < frames; ++i) {
				if (ours)
					beauty();
				else
					bare.Run(in.data(), bareOut.data());
			}
			const double each =
			    std::chrono::duration<double, std::milli>(Clock::now() - start)
				.count() /
			    frames;
			if (!ours)
				bare.Leave();
			best[ours ? 0 : 1] = std::min(best[ours ? 0 : 1], each);
		}
	}
	std::printf("SkinwellBeauty at 1280x720 I420, every effect on: %.2f ms per frame; the "
		    "engine's passes run bare: %.2f ms per frame\n",
		    best[0], best[1]);
	std::printf("ratio SkinwellBeauty against the engine's passes run bare at 1280x720: %.3f "
		    "(goal <= 1.2)\n",
		    best[0] / best[1]);

	constexpr int counted = 20;
	dl_iterate_phdr(NoteOurCode, nullptr);
	counting = true;
	for (int i = 0; i < counted; ++i)
		beauty();
	counting = false;
	std::printf("heap allocations per frame by EGL and the GL driver: %.1f\n",
		    double(otherAllocations.load()) / counted);
	std::printf("ratio heap allocations per SkinwellBeauty frame after the first in glowskin "
		    "and the engine: %.2f (goal <= 0)\n",
		    double(ourAllocations.load()) / counted);

	SkinwellBeautyUninit(handle);
	SkinwellOpenglUninit(context);
	return 0;
}

} // namespace

int main()
{
	BenchConversions();
	if (const int failed = BenchBeauty())
		return failed;
	return BenchHiddenBeauty();
}
