// CPU time to decode and hand to libobs a 20 s 1280x720 H.264/AAC file through our
// "ffmpeg_source", against `ffmpeg -i FILE -f null -` decoding the same file in the same
// run, ffmpeg's start and end (a run that reads the first picture only) taken off; and
// the highest resident memory over the later plays of the file against over the earlier
// ones (the first play not counted). Prints one "ratio" line per goal. An argument gives another file length in seconds for a quick look.
//
// The source's side counts its decode thread and the decoder threads it starts (they carry
// its name): they read, decode and hand every picture and sound to libobs, and
// obs_source_output_video2/audio copy them into libobs's own frames on that same thread.
// libobs's graphics and audio threads are not counted: what they do with the frames once
// copied (taking them off libobs's queue, mixing the sound) is libobs's, the same for
// every source that hands it frames, and ffmpeg's side has nothing like it. Their time is
// printed apart, beside theirs before the source was made. The source is not on the
// canvas: drawing it with software GL would keep every core busy and slow both sides by
// chance.
//
// ffmpeg runs with its own defaults (frame threads, one per core and one more), as a user
// would run it, decoding at full speed with warm caches. The source plays the file in real
// time and wakes for every picture, which costs more per picture, the more so on a busy
// machine. For reference the bench also times ffmpeg playing the file in real time (-re),
// and libavcodec alone decoding it on one thread, flat out and in real time: the second
// shows what playing in time costs a decoder before libobs's copy of each picture.
//
// The machine's load sways single runs by a tenth and more, and moves over the minutes the
// source plays. So the sides take turns: an ffmpeg run, a play of the file from start to
// end, an ffmpeg run, and so on; each play is compared with the two ffmpeg runs beside it,
// and the ratio is the middle of those comparisons. The source's first play (opening the
// file, the first pictures' buffers, libobs's audio buffering settling) and ffmpeg's first
// run (its program and the file coming into the cache) warm up and are not counted.
#include <QTemporaryDir>

#include "ChildTiming.h"
#include "MediaTestFiles.h"
#include "ObsTestRuntime.h"
#include "PrivateServers.h"
#include "SourceTestSupport.h"

#include <obs.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace
{

// CPU seconds of this process's threads named `name` (all of them when empty).
double ThreadCpuSeconds(const std::string &name)
{
	const double tick = double(sysconf(_SC_CLK_TCK));
	double total = 0;
	DIR *tasks = opendir("/proc/self/task");
	if (!tasks)
		return 0;
	while (dirent *entry = readdir(tasks)) {
		if (entry->d_name[0] == '.')
			continue;
		std::ifstream stat(std::string("/proc/self/task/") + entry->d_name + "/stat");
		std::string line;
		std::getline(stat, line);
		const size_t open = line.find('('), close = line.rfind(')');
		if (open == std::string::npos || close == std::string::npos)
			continue;
		if (!name.empty() && line.substr(open + 1, close - open - 1) != name)
			continue;
		std::istringstream rest(line.substr(close + 2));
		std::string field;
		unsigned long long utime = 0, stime = 0;
		for (int i = 3; i <= 15 && rest >> field; ++i) {
			if (i == 14)
				utime = std::stoull(field);
			if (i == 15)
				stime = std::stoull(field);
		}
		total += double(utime + stime) / tick;
	}
	closedir(tasks);
	return total;
}

// libobs's threads that take our frames: the graphics thread and the audio mix.
double LibobsCpuSeconds()
{
	return ThreadCpuSeconds("libobs: graphic") + ThreadCpuSeconds("audio-io: audio");
}

std::string List(const std::vector<double> &values)
{
	std::string text;
	for (double value : values) {
		char number[32];
		snprintf(number, sizeof(number), "%s%.2f", text.empty() ? "" : ", ", value);
		text += number;
	}
	return text;
}

double ResidentMegabytes()
{
	std::ifstream status("/proc/self/status");
	std::string line;
	while (std::getline(status, line)) {
		if (line.rfind("VmRSS:", 0) == 0)
			return std::atof(line.c_str() + 6) / 1024.0;
	}
	return 0;
}

// CPU seconds of one thread decoding the file with libavcodec alone, on that thread: flat
// out, or in real time, in stretches as the player decodes (again once less than 150 ms of
// pictures is ready, on up to 500 ms), each picture released when it falls due. Nothing is
// handed on: the difference between the two is what playing in time costs a decoder on
// this machine before any player does anything with the pictures.
double BareDecodeCpuSeconds(const std::string &file, bool realTime)
{
	double seconds = -1;
	std::thread worker([&] {
		AVFormatContext *format = nullptr;
		if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0)
			return;
		AVCodecContext *codecs[2] = {};
		int streams[2] = {
		    av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0),
		    av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0)};
		if (streams[0] < 0 || streams[1] < 0) {
			avformat_close_input(&format);
			return;
		}
		for (int i = 0; i < 2; ++i) {
			const AVCodecParameters *parameters = format->streams[streams[i]]->codecpar;
			const AVCodec *decoder = avcodec_find_decoder(parameters->codec_id);
			codecs[i] = avcodec_alloc_context3(decoder);
			avcodec_parameters_to_context(codecs[i], parameters);
			codecs[i]->thread_count = 1;
			avcodec_open2(codecs[i], decoder, nullptr);
		}
		const double timeBase = av_q2d(format->streams[streams[0]]->time_base);
		AVPacket *packet = av_packet_alloc();
		AVFrame *sound = av_frame_alloc();
		std::deque<AVFrame *> pictures; // decoded, waiting for their time
		double decodedTo = 0;           // seconds into the file
		bool ended = false;
		// Decodes until the next picture; false at the end of the file.
		auto decodePicture = [&] {
			AVFrame *picture = av_frame_alloc();
			for (;;) {
				if (avcodec_receive_frame(codecs[0], picture) == 0) {
					decodedTo =
					    double(picture->best_effort_timestamp) * timeBase;
					pictures.push_back(picture);
					return true;
				}
				while (avcodec_receive_frame(codecs[1], sound) == 0)
					av_frame_unref(sound);
				if (ended) {
					av_frame_free(&picture);
					return false;
				}
				if (av_read_frame(format, packet) < 0) {
					ended = true;
					avcodec_send_packet(codecs[0], nullptr);
					continue;
				}
				for (int i = 0; i < 2; ++i) {
					if (packet->stream_index == streams[i])
						avcodec_send_packet(codecs[i], packet);
				}
				av_packet_unref(packet);
			}
		};
		auto release = [&] {
			av_frame_free(&pictures.front());
			pictures.pop_front();
		};
		timespec cpuStart = {};
		clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpuStart);
		const auto start = std::chrono::steady_clock::now();
		bool more = true;
		while (more || !pictures.empty()) {
			if (!realTime) {
				more = decodePicture();
				while (!pictures.empty())
					release();
				continue;
			}
			const double now =
			    std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
				.count();
			while (!pictures.empty() &&
			       double(pictures.front()->best_effort_timestamp) * timeBase <= now)
				release();
			if (more && decodedTo - now < 0.15) {
				while (more && decodedTo - now < 0.5)
					more = decodePicture();
			}
			const double next =
			    pictures.empty()
				? now + 0.01
				: double(pictures.front()->best_effort_timestamp) * timeBase;
			std::this_thread::sleep_until(start + std::chrono::duration<double>(next));
		}
		timespec cpuEnd = {};
		clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpuEnd);
		seconds = double(cpuEnd.tv_sec - cpuStart.tv_sec) +
			  double(cpuEnd.tv_nsec - cpuStart.tv_nsec) / 1e9;
		av_frame_free(&sound);
		av_packet_free(&packet);
		for (AVCodecContext *&codec : codecs)
			avcodec_free_context(&codec);
		avformat_close_input(&format);
	});
	worker.join();
	return seconds;
}

// Counts the source's stops: one at each end of the file it plays without looping.
struct PlayEnds {
	std::atomic<int> count{0};

	static void OnPlayChanged(void *data, calldata_t *cd)
	{
		if (!calldata_bool(cd, "status"))
			++static_cast<PlayEnds *>(data)->count;
	}
};

// Plays the file from its start (or, `start` false, waits for the play already begun) to
// its end; false when it did not end in time.
bool PlayToEnd(obs_source_t *media, PlayEnds &ends, int seconds, bool start)
{
	const int before = ends.count;
	if (start) {
		calldata_t cd = {};
		calldata_set_bool(&cd, "status", true);
		proc_handler_call(obs_source_get_proc_handler(media), "play", &cd);
		calldata_free(&cd);
	}
	const auto deadline =
	    std::chrono::steady_clock::now() + std::chrono::seconds(seconds + 30);
	while (ends.count == before) {
		if (std::chrono::steady_clock::now() > deadline) {
			fprintf(stderr, "the file did not play to its end in time\n");
			return false;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
	return true;
}

// Plays counted after the first; ffmpeg runs once before and once after each.
const int kPlays = 7;

} // namespace

int main(int argc, char **argv)
{
	const int seconds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 20;
	QTemporaryDir folder;
	const std::string file = folder.filePath("bench.mp4").toStdString();
	std::string error;
	if (!MakeClip(file, "testsrc2=s=1280x720:r=30:d=" + std::to_string(seconds),
		      "sine=f=440:sample_rate=48000:d=" + std::to_string(seconds),
		      {"-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-g", "60",
		       "-c:a", "aac", "-ac", "2", "-b:a", "128k"},
		      error)) {
		fprintf(stderr, "%s\n", error.c_str());
		return 1;
	}

	PrivateXServer x(1280, 720);
	if (!x.Started()) {
		fprintf(stderr, "Xvfb did not start: %s\n", x.Error().c_str());
		return 1;
	}
	setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
	ObsTestRuntime::Options options;
	options.width = 1280;
	options.height = 720;
	ObsTestRuntime runtime(options);
	if (!runtime.Started()) {
		fprintf(stderr, "libobs did not start: %s\n", runtime.Error().c_str());
		return 1;
	}

	const std::vector<std::string> ffmpeg = {"ffmpeg", "-nostdin", "-i", file,
						 "-f",     "null",     "-"};
	// ffmpeg's start and end: the same command reading the file's first picture only.
	std::vector<std::string> firstPicture = ffmpeg;
	firstPicture.insert(firstPicture.begin() + 2, {"-t", "0.034"});
	// libobs's threads while the source is not there yet, for a second a round's worth.
	const auto idleStart = std::chrono::steady_clock::now();
	const double idleBefore = LibobsCpuSeconds();
	ChildCpuSeconds(ffmpeg);
	std::vector<double> starts;
	for (int i = 0; i < 3; ++i)
		starts.push_back(ChildCpuSeconds(firstPicture));
	const double ffmpegStart = Median(starts);
	auto decodeRun = [&] { return ChildCpuSeconds(ffmpeg) - ffmpegStart; };
	std::vector<double> runs = {decodeRun()};
	const double idleSeconds =
	    std::chrono::duration<double>(std::chrono::steady_clock::now() - idleStart).count();
	const double libobsIdleCpu = (LibobsCpuSeconds() - idleBefore) / idleSeconds * seconds;

	std::vector<double> rounds, ratios, resident;
	double libobsCpu = 0, earlierPeak = 0, laterPeak = 0;
	bool played = true;
	{
		obs_data_t *settings = obs_data_create();
		obs_data_set_string(settings, "local_file", file.c_str());
		obs_data_set_bool(settings, "loop", false);
		obs_source_t *media =
		    obs_source_create_private("ffmpeg_source", "bench media", settings);
		obs_data_release(settings);
		PlayEnds ends;
		signal_handler_connect(obs_source_get_signal_handler(media), "play_changed",
				       PlayEnds::OnPlayChanged, &ends);
		// The first play starts with the source and warms it up.
		played = PlayToEnd(media, ends, seconds, false);
		double libobsTotal = 0;
		for (int round = 0; round < kPlays && played; ++round) {
			const double libobsBefore = LibobsCpuSeconds();
			const double before = ThreadCpuSeconds("media-decode");
			played = PlayToEnd(media, ends, seconds, true);
			rounds.push_back(ThreadCpuSeconds("media-decode") - before);
			libobsTotal += LibobsCpuSeconds() - libobsBefore;
			runs.push_back(decodeRun());
			ratios.push_back(rounds.back() / ((runs[runs.size() - 2] + runs.back()) / 2));
			resident.push_back(ResidentMegabytes());
		}
		// The highest of the later plays against the highest of the earlier ones: libobs's
		// frame cache grows in steps while the machine holds its graphics thread back,
		// up to its bound, where memory that leaks would go on growing.
		const size_t half = resident.size() / 2;
		if (half > 0) {
			earlierPeak = *std::max_element(resident.begin(), resident.begin() + half);
			laterPeak = *std::max_element(resident.begin() + half, resident.end());
		}
		libobsCpu = rounds.empty() ? 0 : libobsTotal / double(rounds.size());
		signal_handler_disconnect(obs_source_get_signal_handler(media), "play_changed",
					  PlayEnds::OnPlayChanged, &ends);
		obs_source_release(media);
	}
	if (!played || rounds.empty()) {
		fprintf(stderr, "the source did not play the file\n");
		return 1;
	}
	const double oursCpu = Median(rounds);
	const double ffmpegCpu = Median(runs);
	const double realTimeCpu = ChildCpuSeconds(
	    {"ffmpeg", "-nostdin", "-re", "-i", file, "-f", "null", "-"});
	const double bareFlatOut = BareDecodeCpuSeconds(file, false);
	const double bareRealTime = BareDecodeCpuSeconds(file, true);
	printf("ffmpeg_source: %.2f s CPU for %d s of 1280x720 H.264/AAC (plays %s s); "
	       "ffmpeg -f null: %.2f s (runs %s s, each less %.2f s for its start and end); each "
	       "play against the runs beside it: %s\n",
	       oursCpu, seconds, List(rounds).c_str(), ffmpegCpu, List(runs).c_str(),
	       ffmpegStart, List(ratios).c_str());
	printf("for reference: ffmpeg -re (in real time): %.2f s; libobs's graphics and audio "
	       "threads: %.2f s a round (%.2f s for as long without the source)\n",
	       realTimeCpu, libobsCpu, libobsIdleCpu);
	printf("for reference: libavcodec alone on one thread: %.2f s flat out, %.2f s in real "
	       "time\n",
	       bareFlatOut, bareRealTime);
	printf("resident memory after each play but the first: %s MB\n",
	       List(resident).c_str());
	if (oursCpu <= 0 ||
	    std::any_of(runs.begin(), runs.end(), [](double run) { return run <= 0; })) {
		fprintf(stderr, "a side of the comparison decoded nothing\n");
		return 1;
	}
	printf("ratio ffmpeg_source CPU vs ffmpeg decoding the same file: %.3f (goal <= 1.1)\n",
	       Median(ratios));
	printf("ratio resident memory, the later plays' peak vs the earlier plays': %.3f (goal "
	       "<= 1.05)\n",
	       laterPeak / earlierPeak);
	return 0;
}
