// Whether the program's memory grows over a long session, played with the program itself as
// the host and the teacher play it (a child process driven through its windows with X
// clicks and keys, as the session tests do), against a local service of its own:
//  - an hour-long live, scaled down: the studio of channel 100001 with a Test Camera, a
//    picture and a media file playing, live to the service's RTMP server;
//  - the cloud class of channel 100003 after the screen was shared with the camera over it,
//    the full-screen class opened and ten pages turned in it, the class live all along.
// After a warm-up the memory of the program's processes (every resident set summed, the web
// engine's processes included) is read every few seconds for some minutes; its floor's growth
// from the first quarter of the readings to the last, carried on to an hour, gives the memory
// an hour later. The goal is that against the memory after the warm-up: what a host would see
// grow over an hour. The session is measured against its own start, so no baseline program
// runs beside it; the memory of a bare program doing the same is no figure for the program's
// own growth.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" bin/bench_session_memory [--minutes N]
//
// --minutes sets how long each session is read after its warm-up (6 by default).
// Prints the readings' figures and one ratio line per session.
#include "ProcessTreeCpu.h"
#include "ProgramSession.h"
#include "PublishedGrid.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QThread>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

int measuredMinutes = 6;
const int warmUpSeconds = 60;
const int sampleSeconds = 5;
// The growth a host may see over an hour of it, against the memory after the warm-up.
const double hourGoal = 1.05;

class SessionMemory : public ProgramSession
{
protected:
	explicit SessionMemory(const QString &name) : ProgramSession(name) {}

	// Lets the session settle for the warm-up, then reads the memory of the program's
	// processes every few seconds for the measured minutes, and prints the figures and the
	// goal's line. The program must still be running at the end.
	void Measure(const char *what)
	{
		QThread::sleep(warmUpSeconds);
		Readings tree, main;
		QElapsedTimer clock;
		clock.start();
		const qint64 length = qint64(measuredMinutes) * 60000;
		for (qint64 next = 0; next <= length; next += sampleSeconds * 1000) {
			while (clock.elapsed() < next)
				QThread::msleep(50);
			// Without an event loop the process stays "starting": ask whether it ended.
			ASSERT_FALSE(run.waitForFinished(0)) << "the program ended";
			const double minute = clock.elapsed() / 60000.0;
			tree.Add(minute, ProcessTreeMemoryMiB(run.processId()));
			main.Add(minute, ProcessMemoryMiB(run.processId()));
		}
		std::printf("%s: resident memory after a %d s warm-up and %d minutes later: "
			    "every process %s; the program's own process %s\n",
			    what, warmUpSeconds, measuredMinutes, qPrintable(tree.Text()),
			    qPrintable(main.Text()));
		std::printf("ratio %s, memory an hour on (its floor's growth carried on) to after "
			    "the warm-up: %.3f (goal <= %.2f)\n",
			    what, tree.HourOn(), hourGoal);
		std::fflush(stdout);
	}

	// Memory readings over the minutes. A session's memory swings by several MiB as
	// buffers fill and go (frames in flight, the encoder's and the sender's queues); what
	// stays is its floor, the least reading of a stretch. What the session keeps is the
	// floor of the last quarter of the readings over that of the first.
	struct Readings {
		std::vector<double> minutes, mib;

		void Add(double minute, double value)
		{
			minutes.push_back(minute);
			mib.push_back(value);
		}
		// The least reading of the first or last quarter, and the minute in the middle
		// of it.
		double Floor(bool last, double *minute) const
		{
			const size_t quarter = std::max<size_t>(1, mib.size() / 4);
			const size_t from = last ? mib.size() - quarter : 0;
			*minute = (minutes[from] + minutes[from + quarter - 1]) / 2;
			return *std::min_element(mib.begin() + from, mib.begin() + from + quarter);
		}
		// Growth a minute, floor to floor.
		double Growth(double *start) const
		{
			double first = 0, last = 0;
			*start = Floor(false, &first);
			return (Floor(true, &last) - *start) / (last - first);
		}
		double HourOn() const
		{
			double start = 0;
			const double growth = Growth(&start);
			return (start + growth * 60) / start;
		}
		QString Text() const
		{
			double start = 0, minute = 0;
			const double growth = Growth(&start);
			return QString::asprintf("%.1f, %.1f MiB (least %.1f, most %.1f; floors %.1f, "
						 "%.1f: %+.2f MiB a minute)",
						 mib.front(), mib.back(),
						 *std::min_element(mib.begin(), mib.end()),
						 *std::max_element(mib.begin(), mib.end()), start,
						 Floor(true, &minute), growth);
		}
	};
};

class LiveMemory : public SessionMemory
{
protected:
	LiveMemory() : SessionMemory("live-memory") {}

	void SetUp() override
	{
		SessionMemory::SetUp();
		if (HasFatalFailure())
			return;
		picture = files.filePath("orange.png");
		media = files.filePath("purple.mp4");
		ASSERT_EQ(QProcess::execute("ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi",
						       "-i", "color=c=0xff8000:s=320x180", "-frames:v",
						       "1", picture}),
			  0);
		// The media file plays all the live long: the warm-up, the measured minutes and
		// two minutes to spare.
		const QString seconds = QString::number(warmUpSeconds + (measuredMinutes + 2) * 60);
		ASSERT_EQ(QProcess::execute("ffmpeg",
					    {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
					     "color=c=0x8000ff:s=320x180:r=10", "-t", seconds, "-c:v",
					     "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
					     media}),
			  0);
	}

	QString picture, media;
};

// The host's live in the studio: a Test Camera, a picture and a media file, live to the
// service's RTMP server.
TEST_F(LiveMemory, AnHourLongLiveScaledDown)
{
	Start({"korvolive://100001&alone-t"});
	ASSERT_TRUE(shown.WaitFor("BasicLiveHelper", "streamButton", nullptr, "Go Live", 30000))
	    << "the main window never showed";
	ASSERT_TRUE(ClickToOpen("BasicLiveHelper", "addCamera", "CameraCaptureDialog"));
	ASSERT_TRUE(Click("CameraCaptureDialog", "Ok"));
	ASSERT_TRUE(ClickToOpen("BasicLiveHelper", "addSources", "QMenu"));
	ASSERT_TRUE(ClickAction("Image"));
	ASSERT_TRUE(PickFile(picture));
	ASSERT_TRUE(ClickToOpen("BasicLiveHelper", "addMedia", "MediaManagerDialog"));
	ASSERT_TRUE(ClickToOpen("MediaManagerDialog", "addButton", "QFileDialog"));
	ASSERT_TRUE(PickFile(media));
	ASSERT_TRUE(Click("MediaManagerDialog", "playButton"));
	ASSERT_TRUE(Click("MediaManagerDialog", "close"));
	ASSERT_TRUE(shown.WaitForNone(
	    [](const ShownWidget &w) { return w.window == "MediaManagerDialog"; }));

	const QJsonObject rtmp = service.Admin("GET", "/admin/stream/rtmp").toObject();
	ASSERT_FALSE(rtmp["url"].toString().isEmpty()) << "the service runs no RTMP server";
	ASSERT_TRUE(Click("BasicLiveHelper", "streamButton", "Go Live"));
	ASSERT_TRUE(WaitForText("BasicLiveHelper", "streamButton", "End Live", 20000))
	    << "the live did not start";
	ASSERT_TRUE(WaitForText("BasicLiveHelper", "liveLabel", "LIVE"));
	Shoot("BasicLiveHelper", "live");

	ASSERT_NO_FATAL_FAILURE(Measure("live with a camera, a picture and a media file"));
	Shoot("BasicLiveHelper", "live-end");
	ASSERT_TRUE(WaitForText("BasicLiveHelper", "streamButton", "End Live", 1000))
	    << "the live ended on its own";
}

class ClassMemory : public SessionMemory
{
protected:
	ClassMemory() : SessionMemory("class-memory") {}

	void TearDown() override
	{
		screen.HidePicture();
		SessionMemory::TearDown();
	}

	// The key turns the class's page from the one shown to `to`: pressed again while the
	// page stays (the program paces its page keys).
	bool TurnTo(const char *key, int to)
	{
		for (int attempt = 0; attempt < 5; ++attempt) {
			OnTop();
			screen.Key(key);
			if (WaitUntil([&] { return RoomPage() == to; }, 3000))
				return true;
		}
		return false;
	}
};

// The teacher's class: live with a guest on the stage, the screen shared with the toolbar's
// camera over it, the share stopped, the full-screen class with ten pages turned, back to the
// class window; then the class goes on.
TEST_F(ClassMemory, TheCloudClassAfterAShareAFullScreenAndTenPageTurns)
{
	const char window[] = "RudorEruzaMainWindow";
	const char room[] = "c100003";
	Start({"korvolive://100003&ppt-t"});
	ASSERT_TRUE(shown.WaitFor(window, "streamButton", nullptr, "Go Live", 30000))
	    << "the class window never showed";
	ASSERT_TRUE(shown.WaitFor(window, "pageInfoEdit", nullptr, QString(), 60000))
	    << "the player page never showed";
	Guest(room, "30002", "join");
	Guest(room, "30002", "publish");
	ASSERT_TRUE(Click(window, "streamButton", "Go Live"));
	ASSERT_TRUE(WaitForText(window, "streamButton", "End Live", 20000))
	    << "the live did not start";

	screen.ShowPicture(GradientPicture(1920, 1080));
	ASSERT_TRUE(Click(window, "addMonitor"));
	ASSERT_TRUE(shown.WaitFor("QWidget", "openCamBtn", nullptr)) << "no share toolbar";
	const PublishedGrid shared = PublishedGrid::WaitFor(
	    service, room, [](const PublishedGrid &grid) { return grid.ShowsWholeGradient(); },
	    20000);
	ASSERT_TRUE(shared.ShowsWholeGradient()) << "the class does not see the screen";
	ASSERT_TRUE(ClickOnShareToolbar("openCamBtn"));
	ASSERT_TRUE(shown.WaitFor("MonitorViewContain", "switchButton", nullptr))
	    << "no camera over the share";
	QThread::sleep(10);
	ASSERT_TRUE(ClickOnShareToolbar("closeButton"));
	ASSERT_TRUE(shown.WaitFor(window, "streamButton", nullptr)) << "the window stays away";
	screen.HidePicture();

	ASSERT_TRUE(Click(window, "fullModeBtn"));
	ASSERT_TRUE(shown.WaitFor("StatusButton", "exitFullBtn", nullptr)) << "no full screen";
	// Ten turns, forth and back between the first two pages.
	const int first = RoomPage() < 0 ? 0 : RoomPage();
	for (int turn = 0; turn < 10; ++turn)
		ASSERT_TRUE(turn % 2 == 0 ? TurnTo("Right", first + 1) : TurnTo("Left", first))
		    << "turn " << turn + 1 << " left the class on page " << RoomPage() + 1;
	ASSERT_TRUE(Click("StatusButton", "exitFullBtn"));
	ASSERT_TRUE(shown.WaitForNone(
	    [](const ShownWidget &w) { return w.window == "FullScreenWidget"; }));
	Shoot(window, "after-full-screen");

	ASSERT_NO_FATAL_FAILURE(
	    Measure("cloud class after a share, a full screen and ten page turns"));
	Shoot(window, "class-end");
	ASSERT_TRUE(WaitForText(window, "streamButton", "End Live", 1000))
	    << "the live ended on its own";
}

} // namespace

int main(int argc, char **argv)
{
	for (int i = 1; i + 1 < argc; ++i)
		if (std::strcmp(argv[i], "--minutes") == 0)
			measuredMinutes = std::max(1, std::atoi(argv[i + 1]));
	if (qEnvironmentVariableIsEmpty("DISPLAY")) {
		std::fprintf(stderr, "bench_session_memory needs an X display (xvfb-run)\n");
		return 1;
	}
	// The build tree the sessions take the program from, and the player page's script.
	if (qEnvironmentVariableIsEmpty("KORVO_BINARY_DIR"))
		qputenv("KORVO_BINARY_DIR", KORVO_BINARY_DIR);
	qputenv("KORVO_WEB_CHANNEL_SCRIPT", KORVO_WEB_CHANNEL_SCRIPT_PATH);
	OwnLocalService service(KORVO_SOURCE_DIR);
	if (!service.IsRunning()) {
		std::fprintf(stderr, "the local service did not start\n");
		return 1;
	}
	return RunProgramSessions(argc, argv);
}
