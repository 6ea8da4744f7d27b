// bench_rtc_tap: the raw taps of the three RTC outputs carrying 1280x720 at 30 fps (I420 for
// UCloud and TRTC, the canvas's NV12 for Agora) and the 48 kHz stereo mix from the media
// core's hand-over into each SDK stand-in's push calls (our tap, the frame record the
// output fills, the push), against a bare memcpy of the same planes, in alternating blocks
// of one run. Frames are laid out as libobs 29 hands a converted frame over. Prints, per
// vendor:
//   ratio <vendor> tap into the SDK push against a bare plane copy ...: R (goal <= 1.2)
//   ratio <vendor> heap allocations per frame after the first second: N (goal <= 0)
// and, for information, UCloud at 854x480, where the tap has to pack the planes.

#include "AllocationHooks.h"

#include <RtcRawTaps.h>
#include <IAgoraRtcEngine.h>
#include <ITRTCCloud.h>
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

UCloudRtcEngine *ucloud = nullptr;
trtc::ITRTCCloud *trtcCloud = nullptr;
agora::media::IMediaEngine *agoraMedia = nullptr;
int audioChannels = 2;

// What each output's taps do with a frame (URTCEngine, TRtcEngine and AgoraRtcEngine's
// OnVideo and OnAudio): one record on the stack, straight into the SDK.
void UcloudVideo(void *, const uint8_t *picture, size_t, uint32_t width, uint32_t height,
		 uint64_t timestampMs)
{
	UCloudRtcVideoFrame frame;
	frame.buffer = picture;
	frame.width = int(width);
	frame.height = int(height);
	frame.frameType = UCLOUD_RTC_FRAME_TYPE_I420;
	frame.timestampMs = int64_t(timestampMs);
	ucloud->pushExtendVideoFrame(frame);
}

void UcloudAudio(void *, const uint8_t *samples, uint32_t frames, uint64_t timestampMs)
{
	UCloudRtcAudioFrame frame;
	frame.buffer = samples;
	frame.channels = audioChannels;
	frame.frames = int(frames);
	frame.timestampMs = int64_t(timestampMs);
	ucloud->pushExtendAudioFrame(frame);
}

void TrtcVideo(void *, const uint8_t *picture, size_t, uint32_t width, uint32_t height,
	       uint64_t timestampMs)
{
	trtc::TRTCVideoFrame frame;
	frame.videoFormat = trtc::TRTCVideoPixelFormat_I420;
	frame.bufferType = trtc::TRTCVideoBufferType_Buffer;
	frame.data = reinterpret_cast<const char *>(picture);
	frame.length = width * height * 3 / 2;
	frame.width = width;
	frame.height = height;
	frame.timestamp = timestampMs;
	trtcCloud->sendCustomVideoData(&frame);
}

void TrtcAudio(void *, const uint8_t *samples, uint32_t frames, uint64_t timestampMs)
{
	trtc::TRTCAudioFrame frame;
	frame.audioFormat = trtc::TRTCAudioFrameFormatPCM;
	frame.data = reinterpret_cast<const char *>(samples);
	frame.length = uint32_t(audioChannels) * frames * 2;
	frame.sampleRate = 48000;
	frame.channel = uint32_t(audioChannels);
	frame.timestamp = timestampMs;
	trtcCloud->sendCustomAudioData(&frame);
}

void AgoraVideo(void *, const uint8_t *picture, size_t, uint32_t width, uint32_t height,
		uint64_t timestampMs)
{
	agora::media::ExternalVideoFrame frame;
	frame.format = agora::media::ExternalVideoFrame::VIDEO_PIXEL_NV12;
	frame.buffer = picture;
	frame.stride = int(width);
	frame.height = int(height);
	frame.timestamp = (long long)timestampMs;
	agoraMedia->pushVideoFrame(&frame);
}

void AgoraAudio(void *, const uint8_t *samples, uint32_t frames, uint64_t timestampMs)
{
	agora::media::AudioFrame frame;
	frame.samples = int(frames);
	frame.channels = audioChannels;
	frame.samplesPerSec = 48000;
	frame.buffer = samples;
	frame.renderTimeMs = (long long)timestampMs;
	agoraMedia->pushAudioFrame(&frame);
}

struct Vendor {
	const char *name;
	video_format format;
	RtcVideoTap::Sink video;
	RtcAudioTap::Sink audio;
};

// A converted frame as libobs 29 lays it out: planes 32-byte aligned in one block.
struct Picture {
	std::vector<uint8_t> block;
	video_data frame = {};
	size_t size = 0;

	Picture(video_format format, uint32_t width, uint32_t height)
	{
		int planes = 0;
		size_t rowBytes[3] = {};
		uint32_t rows[3] = {};
		RtcPictureLayout(format, width, height, &planes, rowBytes, rows);
		size_t offsets[3] = {}, total = 0;
		for (int p = 0; p < planes; ++p) {
			offsets[p] = total;
			size += rowBytes[p] * rows[p];
			total = (total + rowBytes[p] * rows[p] + 31) & ~size_t(31);
		}
		block.resize(total);
		for (size_t i = 0; i < total; ++i)
			block[i] = uint8_t(i * 7);
		for (int p = 0; p < planes; ++p) {
			frame.data[p] = block.data() + offsets[p];
			frame.linesize[p] = uint32_t(rowBytes[p]);
		}
	}
};

struct Result {
	double ratio;
	double allocationsPerFrame;
};

// One second of media per block: 30 frames and 47 audio packets. The baseline copies the
// same planes and samples with memcpy.
Result Measure(const Vendor &vendor, uint32_t width, uint32_t height, int blocks)
{
	Picture picture(vendor.format, width, height);
	std::vector<int16_t> pcm(audioFrames * 2, 300);
	audio_data audio = {};
	audio.data[0] = reinterpret_cast<uint8_t *>(pcm.data());
	audio.frames = audioFrames;
	std::vector<uint8_t> copy(picture.size), pcmCopy(pcm.size() * 2);

	video_scale_info conversion = {};
	conversion.format = vendor.format;
	conversion.width = width;
	conversion.height = height;
	RtcVideoTap videoTap;
	videoTap.Configure(conversion, vendor.video, nullptr);
	RtcAudioTap audioTap;
	audioTap.Configure(vendor.audio, nullptr);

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

	tapSecond(); // the first second sizes the SDK's buffers
	copySecond();
	std::vector<double> ratios;
	long framesCounted = 0;
	allocations = 0;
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
	ucloud = UCloudRtcEngine::sharedInstance(context);
	UCloudRtcVideoConfig profile;
	profile.width = 1280, profile.height = 720, profile.frameRate = fps, profile.bitrateKbps = 1500;
	ucloud->setVideoProfile(UCLOUD_RTC_VIDEO_PROFILE_CUSTOM, profile);

	trtcCloud = getTRTCShareInstance();
	trtcCloud->callExperimentalAPI(
	    "{\"api\":\"setVideoEncodeParamEx\",\"params\":{\"codecType\":0,\"softwareCodecParams\":"
	    "{\"profile\":3,\"enableRealTime\":0},\t\t\"videoWidth\":1280,\"videoHeight\":720,"
	    "\"videoFps\":30,\"videoBitrate\":1500,\"streamType\":0,\"rcMethod\":2}}");

	agora::rtc::IRtcEngine *agora = createAgoraRtcEngine();
	agora->queryInterface(agora::rtc::AGORA_IID_MEDIA_ENGINE, reinterpret_cast<void **>(&agoraMedia));
	agora::rtc::VideoEncoderConfiguration encoder;
	encoder.dimensions.width = 1280, encoder.dimensions.height = 720, encoder.frameRate = fps;
	agora->setVideoEncoderConfiguration(encoder);

	const Vendor vendors[] = {
		{"zephyr-link (UCloud, I420)", VIDEO_FORMAT_I420, UcloudVideo, UcloudAudio},
		{"quill-link (TRTC, I420)", VIDEO_FORMAT_I420, TrtcVideo, TrtcAudio},
		{"brisk-link (Agora, NV12)", VIDEO_FORMAT_NV12, AgoraVideo, AgoraAudio},
	};
	for (const Vendor &vendor : vendors) {
		Result hd = Measure(vendor, 1280, 720, 60);
		std::printf("ratio %s tap into the SDK push against a bare plane copy at 1280x720 "
			    "30 fps: %.3f (goal <= 1.2)\n",
			    vendor.name, hd.ratio);
		std::printf("ratio %s heap allocations per frame after the first second: %.3f "
			    "(goal <= 0)\n",
			    vendor.name, hd.allocationsPerFrame);
	}
	Result packed = Measure(vendors[0], 854, 480, 30);
	std::printf("at 854x480, where the planes are packed: %.3f of memcpy, %.3f allocations "
		    "per frame\n",
		    packed.ratio, packed.allocationsPerFrame);

	agora->release(true);
	destroyTRTCShareInstance();
	UCloudRtcEngine::destroy();
	return 0;
}
