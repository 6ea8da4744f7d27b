// bench_rtc_tap: the raw taps of the RTC outputs carrying 1280x720 I420 at 30 fps and the
// 48 kHz stereo mix from the media core's hand-over into the SDK's push calls (our tap,
// the frame record the output fills, the UCloud SDK stand-in's push), against a bare
// memcpy of the same frames, in alternating blocks of one run. Frames are laid out as
// libobs 29 hands a converted frame over. Prints:
//   ratio raw taps into the SDK push against memcpy at 1280x720 30 fps: R (goal <= 1.2)
//   ratio heap allocations per frame after the first: N (goal <= 0)
// and, for information, the same at 854x480, where the tap has to pack the planes.

#include "AllocationHooks.h"

#include <RtcRawTaps.h>
#include <UCloudRtcEngine.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace
{

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

} // namespace

void CountAllocation(void *)
{
	if (counting.load(std::memory_order_relaxed))
		allocations.fetch_add(1, std::memory_order_relaxed);
}

namespace
{

using Clock = std::chrono::steady_clock;
constexpr int fps = 30;
constexpr uint32_t audioFrames = 1024; // one media core audio packet
constexpr int audioPerSecond = 47;

UCloudRtcEngine *sdk = nullptr;

// What the output's taps do with a frame (URTCEngine::OnVideo and OnAudio): one record on
// the stack, straight into the SDK.
void PushVideo(void *, const uint8_t *picture, size_t, uint32_t width, uint32_t height,
	       uint64_t timestampMs)
{
	UCloudRtcVideoFrame frame;
	frame.buffer = picture;
	frame.width = int(width);
	frame.height = int(height);
	frame.frameType = UCLOUD_RTC_FRAME_TYPE_I420;
	frame.timestampMs = int64_t(timestampMs);
	sdk->pushExtendVideoFrame(frame);
}

void PushAudio(void *, const uint8_t *samples, uint32_t frames, uint64_t timestampMs)
{
	UCloudRtcAudioFrame frame;
	frame.buffer = samples;
	frame.channels = 2;
	frame.frames = int(frames);
	frame.timestampMs = int64_t(timestampMs);
	sdk->pushExtendAudioFrame(frame);
}

// A converted I420 frame as libobs 29 lays it out: planes 32-byte aligned in one block.
struct Picture {
	std::vector<uint8_t> block;
	video_data frame = {};
	size_t size = 0;

	Picture(uint32_t width, uint32_t height)
	{
		const uint32_t widths[3] = {width, width / 2, width / 2};
		const uint32_t heights[3] = {height, height / 2, height / 2};
		size_t offsets[3], total = 0;
		for (int p = 0; p < 3; ++p) {
			offsets[p] = total;
			size += size_t(widths[p]) * heights[p];
			total = (total + size_t(widths[p]) * heights[p] + 31) & ~size_t(31);
		}
		block.resize(total);
		for (size_t i = 0; i < total; ++i)
			block[i] = uint8_t(i * 7);
		for (int p = 0; p < 3; ++p) {
			frame.data[p] = block.data() + offsets[p];
			frame.linesize[p] = widths[p];
		}
	}
};

struct Result {
	double ratio;
	double allocationsPerFrame;
};

// One second of media per block: 30 frames and 47 audio packets.
Result Measure(uint32_t width, uint32_t height, int blocks)
{
	Picture picture(width, height);
	std::vector<int16_t> pcm(audioFrames * 2, 300);
	audio_data audio = {};
	audio.data[0] = reinterpret_cast<uint8_t *>(pcm.data());
	audio.frames = audioFrames;
	std::vector<uint8_t> copy(picture.size), pcmCopy(pcm.size() * 2);

	video_scale_info conversion = {};
	conversion.format = VIDEO_FORMAT_I420;
	conversion.width = width;
	conversion.height = height;
	RtcVideoTap videoTap;
	videoTap.Configure(conversion, PushVideo, nullptr);
	RtcAudioTap audioTap;
	audioTap.Configure(PushAudio, nullptr);

	uint64_t timestamp = 1000000000ull;
	auto tapSecond = [&] {
		for (int i = 0; i < fps; ++i) {
			picture.frame.timestamp = timestamp + uint64_t(i) * 1000000000ull / fps;
			RtcVideoTap::Deliver(&videoTap, &picture.frame);
		}
		for (int i = 0; i < audioPerSecond; ++i) {
			audio.timestamp = timestamp + uint64_t(i) * 1000000000ull / audioPerSecond;
			RtcAudioTap::Deliver(&audioTap, &audio);
		}
		timestamp += 1000000000ull;
	};
	auto copySecond = [&] {
		for (int i = 0; i < fps; ++i) {
			memcpy(copy.data(), picture.frame.data[0], picture.size);
			asm volatile("" : : "r"(copy.data()) : "memory");
		}
		for (int i = 0; i < audioPerSecond; ++i) {
			memcpy(pcmCopy.data(), pcm.data(), pcmCopy.size());
			asm volatile("" : : "r"(pcmCopy.data()) : "memory");
		}
	};

	tapSecond(); // the first frame sizes the SDK's buffer
	copySecond();
	std::vector<double> ratios;
	long framesCounted = 0;
	for (int block = 0; block < blocks; ++block) {
		auto start = Clock::now();
		copySecond();
		auto copied = Clock::now();
		counting = true;
		tapSecond();
		counting = false;
		auto tapped = Clock::now();
		framesCounted += fps + audioPerSecond;
		ratios.push_back(std::chrono::duration<double>(tapped - copied).count() /
				 std::chrono::duration<double>(copied - start).count());
	}
	std::sort(ratios.begin(), ratios.end());
	Result result;
	result.ratio = ratios[ratios.size() / 2];
	result.allocationsPerFrame = double(allocations.exchange(0)) / double(framesCounted);
	return result;
}

} // namespace

int main()
{
	UCloudRtcInitContext context;
	sdk = UCloudRtcEngine::sharedInstance(context);
	UCloudRtcVideoConfig profile;
	profile.width = 1280, profile.height = 720, profile.frameRate = fps, profile.bitrateKbps = 1500;
	sdk->setVideoProfile(UCLOUD_RTC_VIDEO_PROFILE_CUSTOM, profile);

	Result hd = Measure(1280, 720, 60);
	std::printf("ratio raw taps into the SDK push against memcpy at 1280x720 30 fps: %.3f "
		    "(goal <= 1.2)\n",
		    hd.ratio);
	std::printf("ratio heap allocations per frame after the first: %.3f (goal <= 0)\n",
		    hd.allocationsPerFrame);
	Result packed = Measure(854, 480, 30);
	std::printf("at 854x480, where the planes are packed: %.3f of memcpy, %.3f allocations "
		    "per frame\n",
		    packed.ratio, packed.allocationsPerFrame);
	UCloudRtcEngine::destroy();
	return 0;
}
