// Benchmark of our Record and CDN output's work (MediaPipeline), built but not run by CTest.
// Run: bin/bench_media_output (about two minutes; needs ffmpeg). Prints one line per goal:
//  - CPU time per frame for the same raw 1280x720 frames (and a tone) encoded with libx264
//    and AAC into FLV by our output and by the ffmpeg program reading them from a pipe, at
//    the same preset and bitrate (<= 1.1); each side's figure is a run of 300 frames less a
//    run of one frame, so neither side's start (ffmpeg's process start, both sides' encoder
//    set-up) counts;
//  - the resident memory at 60 s of recording over that at 10 s (flat: <= 1.1);
//  - allocations per frame in the raw video callback's work (0).
#include "MediaPipeline.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Counts the allocations made on a thread while it is armed, by standing in for glibc's
// allocation entry points.
extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void *__libc_memalign(size_t, size_t);
}

namespace
{

thread_local bool countAllocations = false;
std::atomic<long> allocations{0};

void Note()
{
	if (countAllocations)
		++allocations;
}

} // namespace

extern "C" {
void *malloc(size_t size)
{
	Note();
	return __libc_malloc(size);
}
void *calloc(size_t count, size_t size)
{
	Note();
	return __libc_calloc(count, size);
}
void *realloc(void *pointer, size_t size)
{
	Note();
	return __libc_realloc(pointer, size);
}
void *memalign(size_t alignment, size_t size)
{
	Note();
	return __libc_memalign(alignment, size);
}
void *aligned_alloc(size_t alignment, size_t size)
{
	Note();
	return __libc_memalign(alignment, size);
}
int posix_memalign(void **pointer, size_t alignment, size_t size)
{
	Note();
	*pointer = __libc_memalign(alignment, size);
	return *pointer ? 0 : ENOMEM;
}
}

namespace
{

const uint32_t width = 1280;
const uint32_t height = 720;
const uint32_t fps = 30;
const int frameCount = 300;
const int kbps = 2500;
const char *preset = "veryfast";
const uint64_t secondNs = 1000000000ULL;

double CpuSeconds(int who)
{
	rusage usage = {};
	getrusage(who, &usage);
	return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
	       double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double ThreadCpuSeconds()
{
	timespec now = {};
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
	return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Moving shapes over a gradient with a little grain: work for the encoder, the same
// frames for both sides.
class FrameMaker
{
public:
	FrameMaker() : nv12(size_t(width) * height * 3 / 2), grain(65536)
	{
		uint32_t state = 12345;
		for (uint8_t &value : grain) {
			state = state * 1664525u + 1013904223u;
			value = uint8_t(state >> 28);
		}
	}
	const uint8_t *Make(int index)
	{
		uint8_t *luma = nv12.data();
		for (uint32_t y = 0; y < height; ++y) {
			for (uint32_t x = 0; x < width; ++x) {
				uint32_t pattern = ((x + 3 * index) ^ (y + index)) & 0x7F;
				luma[size_t(y) * width + x] = uint8_t(
					16 + pattern + grain[(x * 31 + y * 17 + index * 101) & 0xFFFF]);
			}
		}
		uint8_t *chroma = luma + size_t(width) * height;
		for (uint32_t y = 0; y < height / 2; ++y) {
			for (uint32_t x = 0; x < width; x += 2) {
				chroma[size_t(y) * width + x] = uint8_t(128 + ((x + index) & 31));
				chroma[size_t(y) * width + x + 1] = uint8_t(128 - ((y + index) & 31));
			}
		}
		return luma;
	}
	size_t Size() const { return nv12.size(); }

private:
	std::vector<uint8_t> nv12;
	std::vector<uint8_t> grain;
};

class Waiter : public MediaPipeline::Listener
{
public:
	void OnStarted() override { Set(started); }
	void OnFailed(int code, const std::string &message) override
	{
		fprintf(stderr, "the output failed (%d): %s\n", code, message.c_str());
		Set(ended);
	}
	void OnFinished() override { Set(ended); }
	void Wait(bool &flag)
	{
		std::unique_lock<std::mutex> lock(mutex);
		changed.wait(lock, [&] { return flag; });
	}
	bool started = false;
	bool ended = false;

private:
	void Set(bool &flag)
	{
		std::lock_guard<std::mutex> lock(mutex);
		flag = true;
		changed.notify_all();
	}
	std::mutex mutex;
	std::condition_variable changed;
};

MediaSettings Settings(const std::string &path)
{
	MediaSettings settings;
	settings.target = path;
	settings.format = "flv";
	settings.width = width;
	settings.height = height;
	settings.fpsNum = fps;
	settings.videoKbps = kbps;
	settings.preset = preset;
	return settings;
}

// Pushes a frame and its share of a 440 Hz tone, as libobs's threads would; in a hurry,
// waits for a free slot instead of dropping. Returns false when the frame was dropped.
struct Feeder {
	MediaPipeline &pipeline;
	FrameMaker maker;
	std::vector<float> tone = std::vector<float>(1024);
	uint64_t samples = 0;
	double makingSeconds = 0;
	long callbackAllocations = 0;

	bool Push(int index, bool wait)
	{
		double before = ThreadCpuSeconds();
		const uint8_t *frame = maker.Make(index);
		makingSeconds += ThreadCpuSeconds() - before;
		const uint8_t *planes[2] = {frame, frame + size_t(width) * height};
		const uint32_t linesize[2] = {width, width};
		uint64_t ts = uint64_t(index) * secondNs / fps;
		bool taken;
		do {
			long before = allocations;
			countAllocations = true;
			taken = pipeline.PushVideo(planes, linesize, ts);
			countAllocations = false;
			callbackAllocations += allocations - before;
			if (!taken && wait)
				std::this_thread::sleep_for(std::chrono::microseconds(500));
		} while (!taken && wait);
		while (samples * secondNs / 48000 <= ts) {
			for (size_t i = 0; i < tone.size(); ++i)
				tone[i] = 0.3f * float(std::sin(2.0 * M_PI * 440.0 *
								double(samples + i) / 48000.0));
			const uint8_t *audio[2] = {reinterpret_cast<const uint8_t *>(tone.data()),
						   reinterpret_cast<const uint8_t *>(tone.data())};
			while (!pipeline.PushAudio(audio, 1024, samples * secondNs / 48000) && wait)
				std::this_thread::sleep_for(std::chrono::microseconds(500));
			samples += 1024;
		}
		return taken;
	}
};

struct OursResult {
	double cpuSeconds;
	double allocationsPerFrame;
};

OursResult RunOurs(const std::string &folder, int frames)
{
	Waiter waiter;
	MediaPipeline pipeline(&waiter);
	Feeder feeder{pipeline, {}};
	double before = CpuSeconds(RUSAGE_SELF);
	pipeline.Start(Settings(folder + "/ours.flv"));
	waiter.Wait(waiter.started);
	for (int i = 0; i < frames; ++i)
		feeder.Push(i, true);
	pipeline.Stop(uint64_t(frames) * secondNs / fps);
	waiter.Wait(waiter.ended);
	double cpu = CpuSeconds(RUSAGE_SELF) - before - feeder.makingSeconds;
	return {cpu, double(feeder.callbackAllocations) / frames};
}

// The ffmpeg program's CPU seconds for encoding the frames it reads from a pipe, its
// process start included.
double RunFfmpeg(const std::string &folder, int frames)
{
	char command[1024];
	snprintf(command, sizeof(command),
		 "ffmpeg -hide_banner -loglevel error -y -f rawvideo -pix_fmt nv12 -s %ux%u -r %u "
		 "-i pipe:0 -f lavfi -t %.6f -i sine=frequency=440:sample_rate=48000 -map 0:v "
		 "-map 1:a -c:v libx264 -preset %s -b:v %dk -maxrate %dk -bufsize %dk -g %u "
		 "-c:a aac -b:a 128k -ac 2 -f flv '%s/ffmpeg.flv'",
		 width, height, fps, double(frames) / fps, preset, kbps, kbps, kbps, fps * 2,
		 folder.c_str());
	double before = CpuSeconds(RUSAGE_CHILDREN);
	FILE *pipe = popen(command, "w");
	if (!pipe)
		return 0;
	FrameMaker maker;
	for (int i = 0; i < frames; ++i)
		fwrite(maker.Make(i), 1, maker.Size(), pipe);
	if (pclose(pipe) != 0)
		return 0;
	return CpuSeconds(RUSAGE_CHILDREN) - before;
}

double ResidentMb()
{
	std::ifstream status("/proc/self/status");
	std::string line;
	while (std::getline(status, line)) {
		if (line.compare(0, 6, "VmRSS:") == 0)
			return std::atof(line.c_str() + 6) / 1024.0;
	}
	return 0;
}

// A minute of recording fed in real time; the resident memory at 10 s and at 60 s.
std::pair<double, double> RunMinute(const std::string &folder)
{
	Waiter waiter;
	MediaPipeline pipeline(&waiter);
	Feeder feeder{pipeline, {}};
	pipeline.Start(Settings(folder + "/minute.flv"));
	waiter.Wait(waiter.started);
	double at10 = 0;
	auto begin = std::chrono::steady_clock::now();
	for (int i = 0; i < 60 * int(fps); ++i) {
		std::this_thread::sleep_until(begin + std::chrono::nanoseconds(i * secondNs / fps));
		feeder.Push(i, false);
		if (i == 10 * int(fps))
			at10 = ResidentMb();
	}
	double at60 = ResidentMb();
	pipeline.Stop(0);
	waiter.Wait(waiter.ended);
	return {at10, at60};
}

} // namespace

int main()
{
	char pattern[] = "/tmp/korvo-bench-media-XXXXXX";
	std::string folder = mkdtemp(pattern);

	// Rounds in turn, the best of each side: other work on the machine comes and goes. A
	// side's start is what its run of one frame costs (the best of three).
	OursResult ours = {1e9, 0};
	double ffmpeg = 1e9, oursStart = 1e9, ffmpegStart = 1e9;
	for (int round = 0; round < 3; ++round) {
		OursResult run = RunOurs(folder, frameCount);
		ours.cpuSeconds = std::min(ours.cpuSeconds, run.cpuSeconds);
		ours.allocationsPerFrame = std::max(ours.allocationsPerFrame, run.allocationsPerFrame);
		oursStart = std::min(oursStart, RunOurs(folder, 1).cpuSeconds);
		double theirs = RunFfmpeg(folder, frameCount);
		double theirStart = RunFfmpeg(folder, 1);
		if (theirs <= 0 || theirStart <= 0) {
			fprintf(stderr, "ffmpeg failed\n");
			return 1;
		}
		ffmpeg = std::min(ffmpeg, theirs);
		ffmpegStart = std::min(ffmpegStart, theirStart);
	}
	const double oursPerFrame = (ours.cpuSeconds - oursStart) / (frameCount - 1);
	const double ffmpegPerFrame = (ffmpeg - ffmpegStart) / (frameCount - 1);
	printf("CPU per frame (%ux%u, %s, %d kbps), starts taken off: ours %.2f ms (start "
	       "%.0f ms), the ffmpeg program %.2f ms (process start and set-up %.0f ms)\n",
	       width, height, preset, kbps, oursPerFrame * 1000, oursStart * 1000,
	       ffmpegPerFrame * 1000, ffmpegStart * 1000);
	printf("ratio CPU per frame ours/the ffmpeg program encoding piped frames: %.3f (goal <= "
	       "1.1)\n",
	       ffmpegPerFrame > 0 ? oursPerFrame / ffmpegPerFrame : 0.0);

	auto memory = RunMinute(folder);
	printf("resident memory: %.1f MB at 10 s, %.1f MB at 60 s\n", memory.first, memory.second);
	printf("ratio resident memory 60 s/10 s: %.3f (goal <= 1.1)\n",
	       memory.first > 0 ? memory.second / memory.first : 0.0);
	printf("ratio allocations per frame in the raw video callback: %.3f (goal <= 0)\n",
	       ours.allocationsPerFrame);

	std::system(("rm -rf '" + folder + "'").c_str());
	return 0;
}
