#include "MediaProbe.h"
#include "PipelineHarness.h"

#include <obs-defs.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace
{

class TempFolder
{
public:
	TempFolder()
	{
		char pattern[] = "/tmp/korvo-media-XXXXXX";
		path = mkdtemp(pattern);
	}
	~TempFolder() { std::system(("rm -rf '" + path + "'").c_str()); }
	std::string File(const std::string &name) const { return path + "/" + name; }
	std::string path;
};

MediaSettings FileSettings(const std::string &path, const std::string &format)
{
	MediaSettings settings;
	settings.target = path;
	settings.format = format;
	settings.width = 320;
	settings.height = 180;
	settings.videoKbps = 800;
	return settings;
}

long FileSize(const std::string &path)
{
	struct stat info;
	return stat(path.c_str(), &info) == 0 ? long(info.st_size) : -1;
}

// Records `seconds` as fast as the pipeline takes frames; returns the end code.
int Record(PipelineHarness &harness, double seconds)
{
	if (!harness.Start() || !harness.WaitStarted())
		return harness.WaitEnded() ? harness.EndCode() : 1;
	harness.Feed(seconds, false);
	harness.Pipeline().Stop(harness.Now());
	EXPECT_TRUE(harness.WaitEnded());
	return harness.EndCode();
}

struct RecordCase {
	const char *format;
	uint32_t divisor;
};

class RecordedFile : public testing::TestWithParam<RecordCase>
{
};

TEST_P(RecordedFile, PlaysAsH264AndAacWithTheSettingsSizeRateAndLength)
{
	TempFolder folder;
	std::string path = folder.File(std::string("take.") + GetParam().format);
	MediaSettings settings = FileSettings(path, GetParam().format);
	settings.frameDivisor = GetParam().divisor;
	PipelineHarness harness(settings);

	ASSERT_EQ(Record(harness, 3.0), OBS_OUTPUT_SUCCESS) << harness.EndMessage();

	ExpectRecording(path, {320, 180, 30.0 / GetParam().divisor, 3.0, 0.15});
}

INSTANTIATE_TEST_SUITE_P(Formats, RecordedFile,
			 testing::Values(RecordCase{"flv", 1}, RecordCase{"mp4", 2}),
			 [](const testing::TestParamInfo<RecordCase> &info) {
				 return std::string(info.param.format);
			 });

struct BadTarget {
	const char *name;
	std::string target;
	const char *format;
	int code;
};

TEST(MediaPipelineFile, BadTargetsEndWithTheirStopCodeAndLeaveNoFile)
{
	TempFolder folder;
	std::ofstream(folder.File("plain")) << "not a folder";
	const BadTarget cases[] = {
		{"missing folder", folder.File("gone/take.mp4"), "mp4", OBS_OUTPUT_BAD_PATH},
		{"file as folder", folder.File("plain/take.flv"), "flv", OBS_OUTPUT_BAD_PATH},
		{"unsupported format", folder.File("take.avi"), "avi", OBS_OUTPUT_UNSUPPORTED},
		{"full disk", "/dev/full", "flv", OBS_OUTPUT_NO_SPACE},
		{"stream without a name", "rtmp://127.0.0.1/live", "flv", OBS_OUTPUT_BAD_PATH},
	};
	for (const BadTarget &bad : cases) {
		SCOPED_TRACE(bad.name);
		PipelineHarness harness(FileSettings(bad.target, bad.format));
		EXPECT_EQ(Record(harness, 2.0), bad.code);
		EXPECT_FALSE(harness.EndMessage().empty());
		if (bad.target != "/dev/full") {
			EXPECT_EQ(FileSize(bad.target), -1);
		}
	}
}

TEST(MediaPipelineFile, FolderWithoutWriteRightsIsABadPath)
{
	TempFolder folder;
	std::string locked = folder.File("locked");
	ASSERT_EQ(mkdir(locked.c_str(), 0555), 0);
	// Root writes anywhere: take an ordinary user's rights for the open, keeping the way
	// back in the saved set-user-ID.
	bool asRoot = geteuid() == 0;
	if (asRoot) {
		ASSERT_EQ(seteuid(65534), 0);
	}
	PipelineHarness harness(FileSettings(locked + "/take.mp4", "mp4"));
	int code = Record(harness, 1.0);
	if (asRoot) {
		ASSERT_EQ(seteuid(0), 0);
	}
	EXPECT_EQ(code, OBS_OUTPUT_BAD_PATH);
}

TEST(MediaPipelineFile, DiskFillingUpStopsWithNoSpaceAndKeepsWhatWasWritten)
{
	TempFolder folder;
	std::string path = folder.File("take.flv");
	// A file size limit stands in for a disk that fills up: writes past it fail.
	struct rlimit old;
	getrlimit(RLIMIT_FSIZE, &old);
	signal(SIGXFSZ, SIG_IGN);
	struct rlimit small = {256 * 1024, old.rlim_max};
	ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

	PipelineHarness harness(FileSettings(path, "flv"));
	ASSERT_TRUE(harness.Start());
	ASSERT_TRUE(harness.WaitStarted());
	for (int i = 0; i < 40 && !harness.WaitEnded(0); ++i)
		harness.Feed(1.0, false);
	bool ended = harness.WaitEnded();
	setrlimit(RLIMIT_FSIZE, &old);

	ASSERT_TRUE(ended);
	EXPECT_EQ(harness.EndCode(), OBS_OUTPUT_NO_SPACE);
	MediaProbe probe = ProbeMedia(path, true);
	ASSERT_TRUE(probe.ok) << probe.error;
	EXPECT_GT(probe.VideoSeconds(), 1.0);
}

// A file's writer far behind, here on a pipe nobody reads for a while: the frames it
// cannot take are dropped, but a file has no link, so nothing reports congestion.
TEST(MediaPipelineFile, AWriterFarBehindReportsNoCongestion)
{
	TempFolder folder;
	std::string path = folder.File("take.flv");
	ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
	const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
	ASSERT_GE(reader, 0);

	PipelineHarness harness(FileSettings(path, "flv"), true);
	ASSERT_TRUE(harness.Start());
	ASSERT_TRUE(harness.WaitStarted());
	// More than the file's backlog of ten seconds, as fast as the pipeline takes it.
	harness.Feed(14.0, false);
	EXPECT_GT(harness.Pipeline().DroppedFrames(), 0) << "the writer was never behind";
	EXPECT_EQ(harness.Pipeline().Congestion(), 0.0f);

	// The pipe is read from now on, to the end of the run.
	std::thread drain([reader] {
		fcntl(reader, F_SETFL, 0);
		char buffer[65536];
		while (read(reader, buffer, sizeof(buffer)) > 0) {
		}
	});
	harness.Pipeline().Stop(harness.Now());
	EXPECT_TRUE(harness.WaitEnded());
	drain.join();
	close(reader);
}

TEST(MediaPipelineFile, BitrateChangeTakesEffectWhileRecording)
{
	TempFolder folder;
	std::string path = folder.File("take.flv");
	MediaSettings settings = FileSettings(path, "flv");
	settings.videoKbps = 200;
	// Noise takes every bit it is given, so the bytes follow the bitrate.
	PipelineHarness harness(settings, true);
	ASSERT_TRUE(harness.Start());
	ASSERT_TRUE(harness.WaitStarted());
	harness.Feed(3.0, false);
	harness.Pipeline().SetVideoBitrate(2000);
	harness.Feed(3.0, false);
	harness.Pipeline().Stop(harness.Now());
	ASSERT_TRUE(harness.WaitEnded());
	EXPECT_EQ(harness.EndCode(), OBS_OUTPUT_SUCCESS);

	// The frames in the encoder at the change may go either way: a second around it is
	// left out.
	long slow = VideoBytesBetween(path, 0.0, 2.5);
	long fast = VideoBytesBetween(path, 3.5, 6.0);
	EXPECT_GT(slow, 0);
	EXPECT_GT(fast, slow * 4) << slow << " bytes at 200 kbps, " << fast << " at 2000 kbps";
}

class KilledRecording : public testing::TestWithParam<const char *>
{
};

TEST_P(KilledRecording, PlaysUpToTheCut)
{
	TempFolder folder;
	std::string path = folder.File(std::string("take.") + GetParam());
	pid_t child = fork();
	ASSERT_GE(child, 0);
	if (child == 0) {
		PipelineHarness harness(FileSettings(path, GetParam()));
		if (harness.Start() && harness.WaitStarted())
			harness.Feed(600.0, false);
		_exit(1);
	}
	// Some fragments' worth (a key frame every 2 s), then the cut.
	auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
	while (FileSize(path) < 80 * 1024 && std::chrono::steady_clock::now() < deadline)
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
	kill(child, SIGKILL);
	int status = 0;
	waitpid(child, &status, 0);
	ASSERT_TRUE(WIFSIGNALED(status));

	MediaProbe probe = ProbeMedia(path, true);
	ASSERT_TRUE(probe.ok) << probe.error;
	ASSERT_TRUE(probe.Find("audio"));
	EXPECT_EQ(probe.Find("video")->codec, "h264");
	EXPECT_EQ(probe.Find("audio")->codec, "aac");
	EXPECT_GE(probe.VideoSeconds(), 2.0);
}

INSTANTIATE_TEST_SUITE_P(Formats, KilledRecording, testing::Values("flv", "mp4"));

} // namespace
