// A teacher's class with the program itself, as a teacher plays it at the screen: the real
// program in a child process against the local service, driven through its windows with X
// clicks and keys. Channel 100003 (the cloud class, UCloud's RTC room) through its launch
// URL, a guest on the stage, live; the screen shared with a black-to-white gradient on it,
// the share toolbar's camera over the share and the camera panel's switch; the share
// stopped; a page turned with the keyboard in the full-screen class; the guest leaving; the
// service killed and started again. What the class received is read from the local service:
// the brightness grid of the host's published picture in the RTC room, the room's CDN mix,
// and the document position the room's slice messages set.
//
// The session is a list of steps, each a member of the fixture that checks what it did;
// a new step goes where it belongs in the test's list.

#include "ProgramSession.h"
#include "PublishedGrid.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QThread>

namespace
{

const char window[] = "RudorEruzaMainWindow";
const char room[] = "c100003";
const char guest[] = "30002";

class ClassSessionTest : public ProgramSession
{
protected:
	ClassSessionTest() : ProgramSession("class-session") {}

	void TearDown() override
	{
		screen.HidePicture();
		ProgramSession::TearDown();
	}

	PublishedGrid WaitForGrid(const std::function<bool(const PublishedGrid &)> &test)
	{
		return PublishedGrid::WaitFor(service, room, test, 20000);
	}
	// The users of the last mix the room made the class's CDN stream of.
	QStringList MixUsers() const
	{
		const QJsonArray mixes =
		    service.Admin("GET", QString("/admin/rtc/rooms/") + room).toObject()["mixes"].toArray();
		QStringList users;
		if (!mixes.isEmpty())
			for (const QJsonValue &user :
			     mixes.last().toObject()["mix"].toObject()["users"].toArray())
				users << user.toObject()["userId"].toString();
		return users;
	}
	// Whether the class window shows something named after the user (its tile's name).
	bool ShowsName(const QString &name) const
	{
		for (const ShownWidget &w : shown.Read())
			if (w.window == window && w.text == name && !w.rect.isEmpty())
				return true;
		return false;
	}
	// The program's log so far: the newest file of its logs folder.
	QByteArray ProgramLog() const
	{
		const QDir logs(user.Environment().value("XDG_DATA_HOME") + "/korvolive-studio/logs");
		const QFileInfoList files = logs.entryInfoList(QDir::Files, QDir::Time);
		QFile file(files.isEmpty() ? QString() : files.first().filePath());
		return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
	}

	// The steps.

	// The teacher signs in through the launch URL; the player page shows; a guest comes on
	// the stage; the live starts.
	void StartTheClass()
	{
		Start({"korvolive://100003&ppt-t"});
		ASSERT_TRUE(shown.WaitFor(window, "streamButton", nullptr, "Go Live", 30000))
		    << "the class window never showed";
		// The page field shows once the player page has loaded.
		ASSERT_TRUE(shown.WaitFor(window, "pageInfoEdit", nullptr, QString(), 60000))
		    << "the player page never showed";
		Guest(room, guest, "join");
		Guest(room, guest, "publish");
		ASSERT_TRUE(Click(window, "streamButton", "Go Live"));
		ASSERT_TRUE(WaitForText(window, "streamButton", "End Live", 20000))
		    << "the live did not start";
		Shoot(window, "live");
	}

	// The screen, with the gradient on it, goes to the class whole.
	void ShareTheScreen()
	{
		screen.ShowPicture(GradientPicture(1920, 1080));
		ASSERT_TRUE(Click(window, "addMonitor"));
		ASSERT_TRUE(shown.WaitFor("QWidget", "openCamBtn", nullptr)) << "no share toolbar";
		OnTop();
		wholeScreen = WaitForGrid([](const PublishedGrid &grid) {
			return grid.ShowsWholeGradient();
		});
		EXPECT_TRUE(wholeScreen.ShowsWholeGradient())
		    << "the class does not see the whole screen:\n"
		    << wholeScreen.Text().toStdString();
	}

	// The toolbar's camera sits over the share in the top-right corner; the panel's
	// switch makes it the large picture, with the screen in the corner.
	void ShowTheCameraOverTheShare()
	{
		ASSERT_TRUE(ClickOnShareToolbar("openCamBtn"));
		const PublishedGrid corner = WaitForGrid([&](const PublishedGrid &grid) {
			return grid.MeanDifference(wholeScreen, 0, 10, 3, 8) < 12 &&
			       grid.MeanDifference(wholeScreen, 12, 14, 1, 1) > 25;
		});
		EXPECT_LT(corner.MeanDifference(wholeScreen, 0, 10, 3, 8), 12)
		    << "the camera covers the share:\n"
		    << corner.Text().toStdString();
		EXPECT_GT(corner.MeanDifference(wholeScreen, 12, 14, 1, 1), 25)
		    << "no camera in the corner:\n"
		    << corner.Text().toStdString();

		ASSERT_TRUE(Click("MonitorViewContain", "switchButton"));
		const PublishedGrid switched = WaitForGrid([&](const PublishedGrid &grid) {
			return grid.MeanDifference(wholeScreen, 0, 10, 3, 8) > 25 &&
			       grid.Rises(1, 12, 14, 100, 130);
		});
		EXPECT_GT(switched.MeanDifference(wholeScreen, 0, 10, 3, 8), 25)
		    << "the switch left the share large:\n"
		    << switched.Text().toStdString();
		EXPECT_TRUE(switched.Rises(1, 12, 14, 100, 130))
		    << "the screen is not in the corner:\n"
		    << switched.Text().toStdString();
	}

	// The share stops: the class window comes back.
	void StopSharing()
	{
		ASSERT_TRUE(ClickOnShareToolbar("closeButton"));
		ASSERT_TRUE(shown.WaitFor(window, "streamButton", nullptr)) << "the window stays away";
		screen.HidePicture();
		Shoot(window, "after-share");
	}

	// In the full-screen class, the arrow key turns the page for the class.
	void TurnAPageInFullScreen()
	{
		const int before = RoomPage();
		ASSERT_TRUE(Click(window, "fullModeBtn"));
		ASSERT_TRUE(shown.WaitFor("StatusButton", "exitFullBtn", nullptr))
		    << "no full screen";
		OnTop();
		screen.Key("Right");
		ASSERT_TRUE(WaitUntil([&] { return RoomPage() == before + 1; }))
		    << "the class stays on page " << RoomPage() + 1;
		ASSERT_TRUE(Click("StatusButton", "exitFullBtn"));
		ASSERT_TRUE(shown.WaitForNone(
		    [](const ShownWidget &w) { return w.window == "FullScreenWidget"; }));
	}

	// The guest leaves for good: its place in the class's mix goes at once, and so does its
	// tile where the window shows one.
	void AGuestLeaves()
	{
		ASSERT_TRUE(WaitUntil([&] { return MixUsers().contains(guest); }, 20000))
		    << "the guest is not in the mix: " << MixUsers().join(",").toStdString();
		Guest(room, guest, "leave");
		EXPECT_TRUE(WaitUntil([&] { return !ShowsName(guest); }, 5000))
		    << "the guest's tile stays";
		EXPECT_TRUE(WaitUntil([&] { return !MixUsers().contains(guest); }, 5000))
		    << "the mix holds " << MixUsers().join(",").toStdString();
	}

	// The service dies in the middle of the class and comes back a while later: until the
	// room and the real-time link are back the window says the class is not reached, then
	// that it is back; the class gets the teacher's picture in the new room.
	void TheServiceRestarts()
	{
		ServiceOutage outage(service);
		const QByteArray tried = "client on reconnecting : try";
		ASSERT_TRUE(outage.Begin());
		EXPECT_TRUE(WaitForText(window, "outageBanner", "The class is not reaching anyone"))
		    << "no banner says the class is not reached";
		EXPECT_TRUE(WaitForText(window, "liveLabel", "RECONNECTING", 5000));
		EXPECT_TRUE(WaitForText(window, "networkLabel", "Offline", 5000));
		// Three tries of the room later, the window still says it.
		const int tries = ProgramLog().count(tried);
		EXPECT_TRUE(WaitUntil([&] { return ProgramLog().count(tried) >= tries + 3; }, 30000));
		EXPECT_TRUE(WaitForText(window, "outageBanner", "The class is not reaching anyone", 1000));
		EXPECT_TRUE(WaitForText(window, "liveLabel", "RECONNECTING", 1000));
		Shoot(window, "outage");

		ASSERT_TRUE(outage.End());
		EXPECT_TRUE(WaitForText(window, "outageBanner", "Connected again", 30000))
		    << "the window does not say the class is back";
		EXPECT_TRUE(WaitForText(window, "liveLabel", "LIVE", 5000));
		const PublishedGrid back = WaitForGrid([](const PublishedGrid &grid) {
			return !grid.IsEmpty() && grid.Frames() > 0;
		});
		EXPECT_FALSE(back.IsEmpty()) << "the new room gets nothing of the teacher";
	}

	// The live ends and the teacher closes the window.
	void EndTheClass()
	{
		ASSERT_TRUE(Click(window, "streamButton"));
		// The cloud class asks before it ends the live, as every window does. A click that
		// comes before the box takes the mouse is made again.
		auto isBox = [](const ShownWidget &w) { return w.window == "BasicMsgBox"; };
		ASSERT_TRUE(shown.WaitFor(isBox, nullptr)) << "no question before the end";
		EXPECT_TRUE(shown.WaitFor("BasicMsgBox", "label", nullptr,
					  "You are live. End the live now?", 1000))
		    << "not End Live's question";
		for (int attempt = 0; attempt < 3 && !shown.WaitForNone(isBox, 3000); ++attempt)
			ASSERT_TRUE(Click("BasicMsgBox", "redButton"));
		ASSERT_TRUE(WaitForText(window, "streamButton", "Go Live", 20000))
		    << "the live did not end";
		ASSERT_TRUE(Click(window, "close"));
		EXPECT_TRUE(Ended());
	}

	PublishedGrid wholeScreen;
};

} // namespace

TEST_F(ClassSessionTest, ATeacherSharesWithTheCameraAndTurnsAPageInFullScreen)
{
	ASSERT_NO_FATAL_FAILURE(StartTheClass());
	ASSERT_NO_FATAL_FAILURE(ShareTheScreen());
	ASSERT_NO_FATAL_FAILURE(ShowTheCameraOverTheShare());
	ASSERT_NO_FATAL_FAILURE(StopSharing());
	ASSERT_NO_FATAL_FAILURE(TurnAPageInFullScreen());
	ASSERT_NO_FATAL_FAILURE(AGuestLeaves());
	ASSERT_NO_FATAL_FAILURE(TheServiceRestarts());
	ASSERT_NO_FATAL_FAILURE(EndTheClass());
}

int main(int argc, char **argv)
{
	return RunProgramSessions(argc, argv);
}
