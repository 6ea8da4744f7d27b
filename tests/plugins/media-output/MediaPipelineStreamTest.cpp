/*
 * Runs the pipeline against RTMP servers on this machine and checks how a run starts, what it
 * drops on a slow link and which stop code it ends with. A test starts a harness and waits on its
 * reports, while a LiveFeed pushes media from a second thread so that the test thread is free to
 * probe, pause or stop the server. The feed is declared after the harness, so it is joined before
 * the harness goes. Where a test stops the run with Now(), the feed has already left its scope,
 * since its thread writes that time stamp without a lock.
 */
#include "MediaProbe.h"
#include "PipelineHarness.h"
#include "RtmpServer.h"
#include "SilentServer.h"

#include <obs-defs.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace
{

using Clock = std::chrono::steady_clock;

MediaSettings StreamSettings(const std::string &url)
{
	MediaSettings settings;
	settings.target = url;
	settings.width = 320;
	settings.height = 180;
	settings.videoKbps = 600;
	settings.networkTimeoutMs = 5000;
	return settings;
}

// Noise at a high rate: it fills the socket buffers soon after the server stops reading.
MediaSettings NoisyStreamSettings(const std::string &url, int networkTimeoutMs)
{
	MediaSettings settings = StreamSettings(url);
	// 20 times the 600 kbps of StreamSettings, about 1.5 MB a second.
	settings.videoKbps = 12000;
	settings.preset = "ultrafast";
	settings.networkTimeoutMs = networkTimeoutMs;
	return settings;
}

// Feeds real-time media on a thread of its own until the run ends or it is told to stop.
class LiveFeed
{
public:
	explicit LiveFeed(PipelineHarness &harness)
		: thread([this, &harness] {
			  // A wait of 0 only polls for the end. One pass feeds 0.2 s, so the destructor's join
			  // takes about that long at most while the pipeline keeps accepting calls promptly.
			  while (!done && !harness.WaitEnded(0))
				  harness.Feed(0.2, true);
		  })
	{
	}
	~LiveFeed()
	{
		// Set before the join, which would otherwise last until the run ended by itself.
		done = true;
		thread.join();
	}

private:
	// Declared before the thread: members are initialised in this order, and the new thread reads
	// the flag at once.
	std::atomic<bool> done{false};
	std::thread thread;
};

long ElapsedMs(Clock::time_point since)
{
	return long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since)
			    .count());
}

TEST(MediaPipelineStream, ServerPlaysBothTracksOfTheStream)
{
	std::string error;
	auto server = RtmpServer::Shared(&error);
	ASSERT_TRUE(server) << error;
	std::string url = server->Url("live", "pipeline-both-tracks");
	PipelineHarness harness(StreamSettings(url));
	ASSERT_TRUE(harness.Start());
	ASSERT_TRUE(harness.WaitStarted()) << harness.EndMessage();
	MediaProbe probe;
	{
		// The probe reads the live stream, so media has to keep flowing until it returns.
		LiveFeed feed(harness);
		probe = ProbeMedia(url, false);
	}
	harness.Pipeline().Stop(harness.Now());
	ASSERT_TRUE(harness.WaitEnded());
	EXPECT_EQ(harness.EndCode(), OBS_OUTPUT_SUCCESS);

	ASSERT_TRUE(probe.ok) << probe.error;
	ASSERT_TRUE(probe.Find("video") && probe.Find("audio"));
	EXPECT_EQ(probe.Find("video")->codec, "h264");
	EXPECT_EQ(probe.Find("video")->width, 320);
	EXPECT_EQ(probe.Find("audio")->codec, "aac");
	EXPECT_GT(harness.Pipeline().TotalBytes(), 0u);
}

// The app field holds the whole target URL, not only its application part.
struct RefusedCase {
	const char *name;
	std::string app;
	int code;
};

TEST(MediaPipelineStream, RefusedConnectionsAndStreamsEndWithTheirStopCode)
{
	std::string error;
	auto server = RtmpServer::Shared(&error);
	ASSERT_TRUE(server) << error;
	SilentServer closedPort;
	// Closing keeps the port number, so Url() still names a port where nothing listens any more.
	closedPort.Close();
	std::string noServer = closedPort.Url();
	const RefusedCase cases[] = {
		{"no server", noServer, OBS_OUTPUT_CONNECT_FAILED},
		{"unknown application", server->Url("nowhere", "x"), OBS_OUTPUT_INVALID_STREAM},
		{"publishing refused", server->Url("closed", "x"), OBS_OUTPUT_INVALID_STREAM},
	};
	for (const RefusedCase &refused : cases) {
		SCOPED_TRACE(refused.name);
		PipelineHarness harness(StreamSettings(refused.app));
		// Start succeeds even for these targets: the refusal arrives later as a report, with its
		// code.
		ASSERT_TRUE(harness.Start());
		{
			LiveFeed feed(harness);
			ASSERT_TRUE(harness.WaitEnded(10000));
		}
		EXPECT_EQ(harness.EndCode(), refused.code) << harness.EndMessage();
	}
}

TEST(MediaPipelineStream, StopWhileConnectingReturnsAtOnceAndEndsPromptly)
{
	SilentServer silent;
	PipelineHarness harness(StreamSettings(silent.Url()));
	ASSERT_TRUE(harness.Start());
	// The kernel completes the TCP connection from the backlog, but no RTMP answer follows, so the
	// run hangs in its connect.
	EXPECT_FALSE(harness.WaitStarted(300));

	auto asked = Clock::now();
	harness.Pipeline().Stop(0);
	EXPECT_LT(ElapsedMs(asked), 50);
	ASSERT_TRUE(harness.WaitEnded(2000));
	// Well under the 5000 ms network timeout, so the end comes from the stop and not from the
	// connect giving up.
	EXPECT_LT(ElapsedMs(asked), 1000);
	EXPECT_EQ(harness.EndCode(), OBS_OUTPUT_SUCCESS);
	EXPECT_FALSE(harness.Started());
}

TEST(MediaPipelineStream, StalledLinkDropsVideoInsteadOfQueueingIt)
{
	std::string error;
	// A server of its own, because pausing the shared one would stall other tests that use it.
	auto server = RtmpServer::StartOwn(&error);
	ASSERT_TRUE(server) << error;
	// The 20 s timeout outlasts the stall, which takes at most about 15 s to show and is held for
	// 1 s more; a shorter one could end the run as disconnected.
	PipelineHarness harness(NoisyStreamSettings(server->Url("live", "stalled"), 20000), true);
	ASSERT_TRUE(harness.Start());
	ASSERT_TRUE(harness.WaitStarted()) << harness.EndMessage();
	{
		LiveFeed feed(harness);
		std::this_thread::sleep_for(std::chrono::milliseconds(500));
		ASSERT_TRUE(server->Pause());
		auto deadline = Clock::now() + std::chrono::seconds(15);
		while (harness.Pipeline().Congestion() < 1.0f && Clock::now() < deadline)
			std::this_thread::sleep_for(std::chrono::milliseconds(50));
		ASSERT_GE(harness.Pipeline().Congestion(), 1.0f);
		// Counted from full congestion on, so frames dropped on the way there don't help the check
		// pass.
		int droppedBefore = harness.Pipeline().DroppedFrames();
		std::this_thread::sleep_for(std::chrono::milliseconds(1000));
		// About a second of video (30 frames) went instead of waiting in memory.
		EXPECT_GE(harness.Pipeline().DroppedFrames() - droppedBefore, 20);
		ASSERT_TRUE(server->Resume());
		std::this_thread::sleep_for(std::chrono::milliseconds(1500));
		EXPECT_FALSE(harness.WaitEnded(0)) << harness.EndMessage();
	}
	harness.Pipeline().Stop(harness.Now());
	ASSERT_TRUE(harness.WaitEnded());
	EXPECT_EQ(harness.EndCode(), OBS_OUTPUT_SUCCESS) << harness.EndMessage();
}

TEST(MediaPipelineStream, LinkThatStallsForGoodEndsTheRunAsDisconnected)
{
	std::string error;
	auto server = RtmpServer::StartOwn(&error);
	ASSERT_TRUE(server) << error;
	// With a timeout of only 1 s, the same kind of pause now ends the run.
	PipelineHarness harness(NoisyStreamSettings(server->Url("live", "stalls"), 1000), true);
	ASSERT_TRUE(harness.Start());
	ASSERT_TRUE(harness.WaitStarted()) << harness.EndMessage();
	LiveFeed feed(harness);
	ASSERT_TRUE(WaitForStreamPastItsStart(server->Url("live", "stalls")));
	ASSERT_TRUE(server->Pause());
	// A write that made no progress for the network timeout ends the run: nothing after it
	// waits on the link for long, or the run would never report its end.
	ASSERT_TRUE(harness.WaitEnded(20000));
	EXPECT_EQ(harness.EndCode(), OBS_OUTPUT_DISCONNECTED) << harness.EndMessage();
}

TEST(MediaPipelineStream, LostServerEndsTheRunAsDisconnected)
{
	std::string error;
	auto server = RtmpServer::StartOwn(&error);
	ASSERT_TRUE(server) << error;
	PipelineHarness harness(StreamSettings(server->Url("live", "lost")));
	ASSERT_TRUE(harness.Start());
	ASSERT_TRUE(harness.WaitStarted()) << harness.EndMessage();
	LiveFeed feed(harness);
	// Past the time in which a closed connection means a refused stream.
	ASSERT_TRUE(WaitForStreamPastItsStart(server->Url("live", "lost")));
	// No Stop is asked of the pipeline here, so the end code can only come from the broken
	// connection.
	ASSERT_TRUE(server->Stop());
	ASSERT_TRUE(harness.WaitEnded(10000));
	EXPECT_EQ(harness.EndCode(), OBS_OUTPUT_DISCONNECTED) << harness.EndMessage();
}

} // namespace
