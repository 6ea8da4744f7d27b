// A host's session with the program itself, as a host plays it at the screen: the real
// program in a child process against the local service, driven through its window with X
// clicks and keys. Sign in to channel 100003 in the sign-in dialog (its RTC room, in the
// single host's window), add a camera, a picture and a media file, go live in RTC mode,
// bring a guest on the stage, the room gives the main view to the guest and back, end the
// live (its question first, declined once), record 5 seconds in Record mode, close, start
// again and find the scene as it was.
// And in the studio of channel 100001: pin the window on top and back, draw on a document,
// make the canvas smaller, draw again and record. And on 100003 the RTC room refusing the
// host's publish, then removing the host from the live.
// What it checks is what the host sees: the screen's pixels, the recorded file read back,
// the restored scene.

#include "ProgramSession.h"
#include "RecordedFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineF>
#include <QThread>

#include <algorithm>

namespace
{

const QRgb purple = qRgb(0x80, 0x00, 0xff);
const QRgb orange = qRgb(0xff, 0x80, 0x00);
// The background of the local service's document pages.
const QRgb pageColour = qRgb(0x1f, 0x24, 0x30);
const QSize tileSize(144, 81);

// How far the point lies from the nearest point of the line's segment.
double Distance(const QPointF &point, const QLineF &segment)
{
	const QPointF along = segment.p2() - segment.p1();
	const double squared = QPointF::dotProduct(along, along);
	const double t =
	    squared > 0
		? std::clamp(QPointF::dotProduct(point - segment.p1(), along) / squared, 0.0, 1.0)
		: 0.0;
	return QLineF(point, segment.pointAt(t)).length();
}

class HostSessionTest : public ProgramSession
{
protected:
	HostSessionTest() : ProgramSession("host-session") {}

	void SetUp() override
	{
		ProgramSession::SetUp();
		if (HasFatalFailure())
			return;
		service.Admin("POST", "/admin/signin/live-scene",
			      QJsonObject{{"number", "100003"}, {"liveScene", "alone"}});
		ASSERT_TRUE(MakeFiles());
	}

	bool MakeFiles()
	{
		picture = files.filePath("orange.png");
		media = files.filePath("purple.mp4");
		return QProcess::execute("ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
						    "color=c=0xff8000:s=320x180", "-frames:v", "1",
						    picture}) == 0 &&
		       QProcess::execute("ffmpeg",
					 {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
					  "color=c=0x8000ff:s=320x180:r=10", "-t", "120", "-c:v",
					  "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
					  media}) == 0;
	}

	// Record mode in the output-mode dialog.
	bool ChooseRecordMode()
	{
		return ClickToOpen("BasicLiveHelper", "selectModeBtn", "OutputSelectDialog") &&
		       Click("OutputSelectDialog", "recButton") &&
		       Click("OutputSelectDialog", "confirmBtn") &&
		       shown.WaitForNone(
			   [](const ShownWidget &w) { return w.window == "OutputSelectDialog"; });
	}
	QStringList SourceRows() const
	{
		QList<ShownWidget> rows;
		for (const ShownWidget &widget : shown.Read())
			if (widget.window == "BasicLiveHelper" && widget.name == "nameEdit" &&
			    widget.rect.width() > 150)
				rows << widget;
		std::sort(rows.begin(), rows.end(), [](const ShownWidget &a, const ShownWidget &b) {
			return a.rect.y() < b.rect.y();
		});
		QStringList names;
		for (const ShownWidget &row : rows)
			names << row.text;
		return names;
	}
	bool WaitForRows(const QStringList &rows, int timeoutMs = 15000) const
	{
		QElapsedTimer clock;
		clock.start();
		while (SourceRows() != rows && clock.elapsed() < timeoutMs)
			QThread::msleep(50);
		return SourceRows() == rows;
	}
	ShownWidget Preview() const
	{
		ShownWidget preview;
		shown.WaitFor("BasicLiveHelper", "preview", &preview);
		return preview;
	}
	// The preview's picture fills the main area: a row through its middle shows the colour
	// from one side of the preview to the other.
	bool PreviewFilledWith(QRgb colour, QRect *area = nullptr, int timeoutMs = 10000)
	{
		QElapsedTimer clock;
		clock.start();
		do {
			const QRect rect = Preview().rect;
			if (area)
				*area = rect;
			OnTop();
			const QImage row = screen.Grab(QRect(rect.x(), rect.center().y(), rect.width(), 1));
			if (rect.width() > tileSize.width() * 2 && Share(row, colour) > 0.97)
				return true;
			QThread::msleep(100);
		} while (clock.elapsed() < timeoutMs);
		return false;
	}
	void Guest(const char *action) const { ProgramSession::Guest("c100003", "30002", action); }
	// The room gives the main view to the RTC user, as a master elsewhere would.
	void MainView(const char *rtcUid) const
	{
		service.Admin("POST", "/admin/room/emit",
			      QJsonObject{{"event", "switchView"},
					  {"data", QString("{\"userId\":\"%1\"}").arg(rtcUid)}});
	}
	bool WaitForText(const QString &name, const QString &prefix, int timeoutMs = 15000)
	{
		return ProgramSession::WaitForText("BasicLiveHelper", name, prefix, timeoutMs);
	}
	// The window as the host sees it, into <build>/screenshots/host-session-<name>.png.
	void Shoot(const QString &shot) { ProgramSession::Shoot("BasicLiveHelper", shot); }
	// End Live as the host ends it: the button, then yes to the question it asks (a click
	// that comes before the box takes the mouse is made again).
	bool EndLive()
	{
		if (!Click("BasicLiveHelper", "streamButton") ||
		    !shown.WaitFor("BasicMsgBox", "endLiveQuestion", nullptr))
			return false;
		auto isQuestion = [](const ShownWidget &w) { return w.name == "endLiveQuestion"; };
		for (int attempt = 0; attempt < 3; ++attempt) {
			if (!Click("BasicMsgBox", "redButton", "End Live"))
				return false;
			if (shown.WaitForNone(isQuestion, 3000))
				return true;
		}
		return false;
	}
	// Where the canvas of that size lies on the screen: fitted into the preview, centred.
	QRectF CanvasOnScreen(const QSize &canvas) const
	{
		const QRect preview = Preview().rect;
		const double scale = std::min(double(preview.width()) / canvas.width(),
					      double(preview.height()) / canvas.height());
		const QSizeF size = QSizeF(canvas) * scale;
		return QRectF(preview.x() + (preview.width() - size.width()) / 2,
			      preview.y() + (preview.height() - size.height()) / 2, size.width(),
			      size.height());
	}
	// The screen point at that share of the canvas's width and height.
	static QPoint At(const QRectF &canvas, const QPointF &share)
	{
		return QPointF(canvas.x() + canvas.width() * share.x(),
			       canvas.y() + canvas.height() * share.y())
		    .toPoint();
	}
	// The preview as the host sees it, and where in that picture the canvas lies.
	QImage GrabPreview(const QSize &canvas, QRectF *inPicture)
	{
		const QRect preview = Preview().rect;
		OnTop();
		*inPicture = CanvasOnScreen(canvas).translated(-preview.topLeft());
		return screen.Grab(preview);
	}
	// The canvas shows the scene: the picture's orange in its top-left corner, the
	// document's page (dark, not the black of nothing drawn) beside and below it.
	bool PreviewShowsTheScene(const QSize &canvas, int timeoutMs = 10000)
	{
		QElapsedTimer clock;
		clock.start();
		do {
			QRectF area;
			const QImage shot = GrabPreview(canvas, &area);
			const QRect corner =
			    QRectF(area.x() + area.width() * 0.03, area.y() + area.height() * 0.03,
				   area.width() * 0.18, area.height() * 0.18)
				.toRect();
			const QRect page =
			    QRectF(area.x() + area.width() * 0.35, area.y() + area.height() * 0.1,
				   area.width() * 0.3, area.height() * 0.2)
				.toRect();
			if (Share(shot.copy(corner), orange) > 0.95 &&
			    Share(shot.copy(page), pageColour, 16) > 0.9)
				return true;
			QThread::msleep(100);
		} while (clock.elapsed() < timeoutMs);
		return false;
	}
	// Red pixels lie along each stroke (at its ends too), and nowhere else in the preview.
	// Strokes are given as shares of the canvas.
	void ExpectStrokes(const QSize &canvas, const QList<QLineF> &strokes)
	{
		QRectF area;
		QImage shot;
		auto isRed = [](QRgb c) {
			return qRed(c) > 150 && qGreen(c) < 90 && qBlue(c) < 90;
		};
		auto redNear = [&](const QPointF &at) {
			for (int dy = -4; dy <= 4; ++dy)
				for (int dx = -4; dx <= 4; ++dx) {
					const QPoint p = at.toPoint() + QPoint(dx, dy);
					if (shot.rect().contains(p) && isRed(shot.pixel(p)))
						return true;
				}
			return false;
		};
		auto onScreen = [&](const QPointF &share) {
			return QPointF(area.x() + area.width() * share.x(),
				       area.y() + area.height() * share.y());
		};
		// Strokes take a frame or two to show.
		QElapsedTimer clock;
		clock.start();
		QStringList missing;
		do {
			shot = GrabPreview(canvas, &area);
			missing.clear();
			for (const QLineF &stroke : strokes)
				for (double t : {0.0, 0.25, 0.5, 0.75, 1.0})
					if (!redNear(onScreen(stroke.pointAt(t))))
						missing << QString("%1 of the stroke %2,%3-%4,%5")
							       .arg(t)
							       .arg(stroke.x1())
							       .arg(stroke.y1())
							       .arg(stroke.x2())
							       .arg(stroke.y2());
			if (missing.isEmpty())
				break;
			QThread::msleep(100);
		} while (clock.elapsed() < 5000);
		EXPECT_TRUE(missing.isEmpty()) << "no red at " << missing.join("; ").toStdString();
		// The selected document's red box runs along the canvas's edges.
		const QRect inside = area.adjusted(12, 12, -12, -12).toRect();
		int stray = 0;
		for (int y = inside.top(); y <= inside.bottom(); ++y)
			for (int x = inside.left(); x <= inside.right(); ++x) {
				if (!isRed(shot.pixel(x, y)))
					continue;
				double nearest = 1e9;
				for (const QLineF &stroke : strokes)
					nearest = std::min(
					    nearest,
					    Distance(QPointF(x, y), QLineF(onScreen(stroke.p1()),
									   onScreen(stroke.p2()))));
				stray += nearest > 6;
			}
		EXPECT_EQ(stray, 0) << "red pixels away from every stroke";
	}
	// Draws the strokes (shares of the canvas) through X: slow ones in many steps, quick
	// ones in one.
	void Draw(const QSize &canvas, const QList<QLineF> &strokes, bool quick)
	{
		const QRectF area = CanvasOnScreen(canvas);
		OnTop();
		for (const QLineF &stroke : strokes)
			screen.Drag(At(area, stroke.p1()), At(area, stroke.p2()), quick ? 1 : 24,
				    quick ? 10 : 40);
	}
	// What the program printed since it started. Without an event loop its output waits in
	// the pipe until it is read.
	QByteArray Output()
	{
		QElapsedTimer clock;
		clock.start();
		while (clock.elapsed() < 2000 && run.waitForReadyRead(100))
			output += run.readAll();
		output += run.readAll();
		return output;
	}


	// The RTC room's list of the host of channel 100003, and the service's state of its
	// stream.
	QJsonObject RoomHost() const
	{
		return service.Admin("GET", "/admin/rtc/rooms/c100003")
		    .toObject()["members"]
		    .toObject()["30001"]
		    .toObject();
	}
	QString StreamStatus() const
	{
		return service.Admin("GET", "/admin/stream/status")
		    .toObject()["s100003"]
		    .toObject()["status"]
		    .toString();
	}
	// A message box over the window says it, in words that begin so (shot into
	// host-session-<shot>.png); the host closes it.
	bool Tells(const QString &text, const QString &shot)
	{
		auto isBox = [](const ShownWidget &w) { return w.window == "BasicMsgBox"; };
		if (!shown.WaitFor(
			[&](const ShownWidget &w) {
				return isBox(w) && w.name == "label" && w.text.startsWith(text);
			},
			nullptr, 20000))
			return false;
		Shoot(shot);
		// A click that comes before the box takes the mouse is made again.
		for (int attempt = 0; attempt < 3 && !shown.WaitForNone(isBox, 3000); ++attempt)
			if (!Click("BasicMsgBox", "blueButton"))
				return false;
		return shown.WaitForNone(isBox, 1000);
	}

	QString picture;
	QString media;
};

} // namespace

TEST_F(HostSessionTest, LiveWithAGuestThenARecordingAndTheSceneComesBack)
{
	Start();
	ASSERT_TRUE(TypeInto("BasicLogin", "channelEdit", "100003")) << "no sign-in dialog";
	ASSERT_TRUE(TypeInto("BasicLogin", "passwdEdit", "ppt-t"));
	ASSERT_TRUE(Click("BasicLogin", "loginButton"));
	ASSERT_TRUE(shown.WaitFor("BasicLiveHelper", "streamButton", nullptr, "Go Live", 30000))
	    << "the main window never showed";

	// A camera, a picture and a media file, as the host adds them.
	ASSERT_TRUE(ClickToOpen("BasicLiveHelper", "addCamera", "CameraCaptureDialog"));
	ASSERT_TRUE(Click("CameraCaptureDialog", "Ok"));
	ASSERT_TRUE(WaitForRows({"Test Camera"}));
	ASSERT_TRUE(ClickToOpen("BasicLiveHelper", "addSources", "QMenu"));
	ASSERT_TRUE(ClickAction("Image"));
	ASSERT_TRUE(PickFile(picture));
	ASSERT_TRUE(WaitForRows({"orange.png", "Test Camera"}));
	ASSERT_TRUE(ClickToOpen("BasicLiveHelper", "addMedia", "MediaManagerDialog"));
	ASSERT_TRUE(ClickToOpen("MediaManagerDialog", "addButton", "QFileDialog"));
	ASSERT_TRUE(PickFile(media));
	ASSERT_TRUE(Click("MediaManagerDialog", "playButton"));
	ASSERT_TRUE(Click("MediaManagerDialog", "close"));
	ASSERT_TRUE(WaitForRows({"purple.mp4", "orange.png", "Test Camera"}));
	EXPECT_TRUE(PreviewFilledWith(purple)) << "the preview does not show the media file";

	// Live in RTC mode with a guest on the stage: the strip takes its height, the preview
	// fills what is left.
	ASSERT_TRUE(Click("BasicLiveHelper", "streamButton", "Go Live"));
	ASSERT_TRUE(WaitForText("streamButton", "End Live")) << "the live did not start";
	EXPECT_TRUE(WaitForText("liveLabel", "LIVE"));
	const QRect whole = Preview().rect;
	Guest("join");
	Guest("publish");
	ASSERT_TRUE(shown.WaitFor(
	    [&](const ShownWidget &w) {
		    return w.name == "preview" && w.rect.height() < whole.height() &&
			   w.rect.width() > tileSize.width();
	    },
	    nullptr))
	    << "the guest never came on the stage";
	QRect mainArea;
	ASSERT_TRUE(PreviewFilledWith(purple, &mainArea));

	// The main view to the guest: the guest's picture fills the main area (its number in
	// white over its colours), the host's scene is a tile.
	MainView("30002");
	ASSERT_TRUE(shown.WaitFor(
	    [&](const ShownWidget &w) { return w.name == "preview" && w.rect.size() == tileSize; },
	    nullptr))
	    << "the host's scene did not become a tile";
	EXPECT_GE(WaitForShare([&] { return mainArea; }, qRgb(255, 255, 255), 0.01), 0.01)
	    << "the main area does not show the guest";
	OnTop();
	EXPECT_LT(Share(screen.Grab(mainArea), purple), 0.5);
	EXPECT_GT(WaitForShare([&] { return Preview().rect; }, purple, 0.5), 0.5)
	    << "the tile lacks the scene";
	Shoot("guest-main-view");

	// And back: the host's scene fills the main area again.
	MainView("30001");
	QRect back;
	EXPECT_TRUE(PreviewFilledWith(purple, &back)) << "the scene did not fill the main area again";
	// The same area, but for the live clock's width in the left column.
	EXPECT_EQ(back.height(), mainArea.height());
	EXPECT_NEAR(back.width(), mainArea.width(), 8);
	Shoot("main-view-back");

	// End Live asks first, worded for the end of the live, over the window; no keeps the
	// live on.
	ASSERT_TRUE(Click("BasicLiveHelper", "streamButton"));
	ShownWidget question, window;
	ASSERT_TRUE(shown.WaitFor("BasicMsgBox", "endLiveQuestion", &question))
	    << "End Live asked nothing";
	EXPECT_TRUE(shown.WaitFor("BasicMsgBox", "label", nullptr,
				  "You are live. End the live now?", 1000));
	EXPECT_TRUE(shown.WaitFor("BasicMsgBox", "redButton", nullptr, "End Live", 1000));
	ASSERT_TRUE(shown.WaitFor("BasicLiveHelper", "mainWindow", &window));
	EXPECT_TRUE(window.rect.contains(question.rect));
	Shoot("end-live-question");
	ASSERT_TRUE(Click("BasicMsgBox", "normalButton", "Stay live"));
	ASSERT_TRUE(
	    shown.WaitForNone([](const ShownWidget &w) { return w.name == "endLiveQuestion"; }));
	EXPECT_TRUE(WaitForText("streamButton", "End Live", 1000)) << "a no ended the live";

	// The live ends; Record mode; 5 seconds recorded.
	ASSERT_TRUE(EndLive()) << "End Live's question did not go";
	ASSERT_TRUE(WaitForText("streamButton", "Go Live")) << "the live did not end";
	Guest("leave");
	ASSERT_TRUE(ChooseRecordMode());
	ASSERT_TRUE(Click("BasicLiveHelper", "streamButton", "Go Live"));
	ASSERT_TRUE(WaitForText("networkLabel", "Recording")) << "the recording did not start";
	Shoot("recording");
	ASSERT_TRUE(WaitForText("streamButton", "End Live 00:00:05", 20000));
	ASSERT_TRUE(EndLive());
	ShownWidget tip;
	ASSERT_TRUE(shown.WaitFor(
	    [](const ShownWidget &w) {
		    return w.name == "tipsLabel" && w.text.startsWith("The recording was saved to");
	    },
	    &tip))
	    << "no tip says where the recording is";
	ASSERT_TRUE(shown.WaitFor("BasicLiveHelper", "mainWindow", &window));
	EXPECT_TRUE(window.rect.contains(tip.rect));
	// Its text is not cut: the close button beside it keeps its size.
	ShownWidget closeTip;
	ASSERT_TRUE(shown.WaitFor("BasicTips", "closeButton", &closeTip));
	EXPECT_GE(closeTip.rect.width(), 16);
	EXPECT_TRUE(window.rect.contains(closeTip.rect));
	Shoot("record-saved-tip");
	const QDir videos(user.Home() + "/Videos");
	const QStringList recordings = videos.entryList(QDir::Files);
	ASSERT_EQ(recordings.size(), 1) << "nothing recorded in " << videos.path().toStdString();
	const RecordedFile recorded = ReadRecordedFile(videos.filePath(recordings[0]));
	EXPECT_EQ(recorded.error, "");
	EXPECT_GT(recorded.decodedFrames, 0);
	// Stopped once the clock showed 5 seconds.
	EXPECT_GE(recorded.videoSeconds, 4.5);
	EXPECT_LE(recorded.videoSeconds, 7.5);
	EXPECT_GT(Share(recorded.middleFrame, purple), 0.1) << "the recording lacks the scene";

	// Closed and started again: the same sources in the same order, shown as before.
	ASSERT_TRUE(Click("BasicLiveHelper", "close"));
	ASSERT_TRUE(Ended()) << "the program did not end";
	Start({"korvolive://100003&ppt-t"});
	ASSERT_TRUE(shown.WaitFor("BasicLiveHelper", "streamButton", nullptr, QString(), 30000));
	ASSERT_TRUE(Click("BasicLiveHelper", "tabItem", "Sources"));
	EXPECT_TRUE(WaitForRows({"purple.mp4", "orange.png", "Test Camera"}))
	    << SourceRows().join(", ").toStdString();
	EXPECT_TRUE(PreviewFilledWith(purple)) << "the restored scene does not show";
	Shoot("restored");
	ASSERT_TRUE(Click("BasicLiveHelper", "close"));
	EXPECT_TRUE(Ended());
}

// The RTC room of channel 100003 refuses the host's publish: the live does not start, a
// message says why, the service's stream ends and the room does not keep the host; Go Live
// works again. Then the room removes the host: the live ends, and the message says so.
TEST_F(HostSessionTest, TheRoomRefusesThePublishThenRemovesTheHost)
{
	Start({"korvolive://100003&ppt-t"});
	ASSERT_TRUE(shown.WaitFor("BasicLiveHelper", "streamButton", nullptr, "Go Live", 30000))
	    << "the main window never showed";
	ASSERT_TRUE(ClickToOpen("BasicLiveHelper", "addCamera", "CameraCaptureDialog"));
	ASSERT_TRUE(Click("CameraCaptureDialog", "Ok"));
	ASSERT_TRUE(WaitForRows({"Test Camera"}));
	service.Admin("POST", "/admin/rtc/settings",
		      QJsonObject{{"publish_result", QJsonArray{5001}}});
	ASSERT_TRUE(Click("BasicLiveHelper", "streamButton", "Go Live"));
	EXPECT_TRUE(Tells("The real-time room refused your picture and sound", "refused-publish"))
	    << "no message says the room refused the live";
	EXPECT_TRUE(WaitForText("streamButton", "Go Live", 5000));
	EXPECT_TRUE(WaitUntil([&] { return StreamStatus() == "end"; }, 5000))
	    << "the service holds the stream " << StreamStatus().toStdString();
	EXPECT_TRUE(WaitUntil([&] { return RoomHost().isEmpty(); }, 5000));

	ASSERT_TRUE(Click("BasicLiveHelper", "streamButton", "Go Live"));
	ASSERT_TRUE(WaitForText("streamButton", "End Live")) << "Go Live does not work again";
	EXPECT_TRUE(WaitForText("liveLabel", "LIVE"));
	EXPECT_TRUE(RoomHost()["published"].toObject().contains("1"));
	EXPECT_EQ(StreamStatus(), "live");

	service.Admin("POST", "/admin/rtc/kick",
		      QJsonObject{{"roomId", "c100003"}, {"uid", "30001"}, {"code", 5010}});
	EXPECT_TRUE(Tells("You were removed from the room.", "removed-from-room"))
	    << "no message says the host was removed";
	EXPECT_TRUE(WaitForText("streamButton", "Go Live", 5000));
	EXPECT_TRUE(WaitUntil([&] { return StreamStatus() == "end"; }, 5000));
	ASSERT_TRUE(Click("BasicLiveHelper", "close"));
	EXPECT_TRUE(Ended());
}

// The broadcasting studio on channel 100001: the channel's document and a picture in the
// preview; the window pinned on top and back, the preview drawing all along; strokes drawn
// on the document land under the pointer; the canvas made smaller in the settings keeps
// the picture in its corner, strokes still land under the pointer; a recording at the new
// size shows it all.
TEST_F(HostSessionTest, PinStrokesAndASmallerCanvas)
{
	Start({"korvolive://100001&alone-t"});
	ASSERT_TRUE(shown.WaitFor("BasicLiveHelper", "streamButton", nullptr, "Go Live", 30000))
	    << "the main window never showed";
	ASSERT_TRUE(ChooseRecordMode());

	// The channel's document, applied in the document manager, and the picture over it at
	// the top left, a quarter of the canvas wide.
	ASSERT_TRUE(ClickToOpen("BasicLiveHelper", "addDocument", "DocManagerDialog"));
	ASSERT_TRUE(Click("DocManagerDialog", "applyButton"));
	ASSERT_TRUE(shown.WaitForNone(
	    [](const ShownWidget &w) { return w.window == "DocManagerDialog"; }, 30000))
	    << "the document's pages did not arrive";
	ASSERT_TRUE(WaitForRows({"Document"}));
	ASSERT_TRUE(ClickToOpen("BasicLiveHelper", "addSources", "QMenu"));
	ASSERT_TRUE(ClickAction("Image"));
	ASSERT_TRUE(PickFile(picture));
	ASSERT_TRUE(WaitForRows({"orange.png", "Document"}));
	const QSize wide(1280, 720), small(960, 540);
	ASSERT_TRUE(PreviewShowsTheScene(wide)) << "the preview does not show the scene";
	Shoot("studio-scene");

	// Pinned on top and back: the preview draws all along, and nothing goes wrong on the
	// way.
	for (const char *step : {"pinned", "unpinned"}) {
		ASSERT_TRUE(Click("BasicLiveHelper", "alwaysOnTop")) << step;
		QThread::msleep(500);
		EXPECT_TRUE(PreviewShowsTheScene(wide)) << "the preview is gone once " << step;
		Shoot(QString("studio-") + step);
	}
	for (const char *problem :
	     {"Failed to fetch parent window geometry", "BadDrawable", "BadGC", "BadWindow"})
		EXPECT_FALSE(Output().contains(problem)) << problem;

	// Draw on the document: its band offers the tools whole.
	ASSERT_TRUE(Click("BasicLiveHelper", "nameEdit", "Document"));
	ShownWidget tabs;
	ASSERT_TRUE(shown.WaitFor("BasicLiveHelper", "tabDocBar", &tabs));
	ASSERT_TRUE(Click("BasicLiveHelper", "openDrawBtn"));
	ShownWidget swatch;
	for (const char *name : {"redColorBtn", "purpleColorBtn", "blueColorBtn", "greenColorBtn",
				 "orangeColorBtn", "blackColorBtn", "whiteColorBtn"}) {
		ASSERT_TRUE(shown.WaitFor("BasicLiveHelper", name, &swatch)) << name;
		EXPECT_EQ(swatch.rect.size(), QSize(16, 16)) << name;
	}
	ShownWidget tabsDrawing;
	ASSERT_TRUE(shown.WaitFor("BasicLiveHelper", "tabDocBar", &tabsDrawing));
	EXPECT_EQ(tabsDrawing.rect.size(), tabs.rect.size()) << "the document's tab is cut";
	ShownWidget window;
	ASSERT_TRUE(shown.WaitFor("BasicLiveHelper", "mainWindow", &window));
	for (const char *name : {"tabDocBar", "openDrawBtn", "drawFrame", "pageFrame"}) {
		ShownWidget part;
		ASSERT_TRUE(shown.WaitFor("BasicLiveHelper", name, &part)) << name;
		EXPECT_TRUE(window.rect.contains(part.rect)) << name;
	}
	Shoot("studio-draw-band");

	// A slow stroke up and right, one through the canvas's centre, and quick ones.
	QList<QLineF> strokes = {QLineF(0.55, 0.75, 0.8, 0.5), QLineF(0.3, 0.5, 0.7, 0.5)};
	Draw(wide, strokes, false);
	const QList<QLineF> quick = {QLineF(0.4, 0.85, 0.6, 0.7), QLineF(0.85, 0.3, 0.9, 0.15)};
	Draw(wide, quick, true);
	strokes += quick;
	ExpectStrokes(wide, strokes);
	Shoot("studio-strokes");

	// 960x540 in the system settings: the picture keeps its corner and its quarter, the
	// strokes stay on the page.
	ASSERT_TRUE(ClickToOpen("BasicLiveHelper", "settings", "BasicSystemSetting"));
	ASSERT_TRUE(Click("BasicSystemSetting", "resolutionCombo"));
	QThread::msleep(300);
	screen.Key("Down");
	screen.Key("Return");
	ASSERT_TRUE(shown.WaitFor(
	    [](const ShownWidget &w) {
		    return w.name == "resolutionCombo" && w.text.startsWith("960x540");
	    },
	    nullptr))
	    << "no new size chosen";
	ASSERT_TRUE(Click("BasicSystemSetting", "close"));
	ASSERT_TRUE(shown.WaitForNone(
	    [](const ShownWidget &w) { return w.window == "BasicSystemSetting"; }));
	EXPECT_TRUE(PreviewShowsTheScene(small)) << "the picture left its corner";
	QRectF area;
	const QImage shot = GrabPreview(small, &area);
	const QRect beside = QRectF(area.x() + area.width() * 0.28, area.y() + area.height() * 0.05,
				    area.width() * 0.05, area.height() * 0.15)
				 .toRect();
	EXPECT_LT(Share(shot.copy(beside), orange), 0.05) << "the picture grew on the canvas";
	ExpectStrokes(small, strokes);

	const QList<QLineF> more = {QLineF(0.35, 0.35, 0.6, 0.3)};
	Draw(small, more, false);
	const QList<QLineF> quickMore = {QLineF(0.75, 0.85, 0.9, 0.65)};
	Draw(small, quickMore, true);
	strokes += more + quickMore;
	ExpectStrokes(small, strokes);
	Shoot("studio-smaller-canvas");

	// Recorded at the new size: the picture in its corner, the strokes where they were
	// drawn.
	ASSERT_TRUE(Click("BasicLiveHelper", "streamButton", "Go Live"));
	ASSERT_TRUE(WaitForText("networkLabel", "Recording")) << "the recording did not start";
	ASSERT_TRUE(WaitForText("streamButton", "End Live 00:00:04", 20000));
	ASSERT_TRUE(EndLive());
	ASSERT_TRUE(shown.WaitFor(
	    [](const ShownWidget &w) {
		    return w.name == "tipsLabel" && w.text.startsWith("The recording was saved to");
	    },
	    nullptr));
	const QDir videos(user.Home() + "/Videos");
	const QStringList recordings = videos.entryList(QDir::Files);
	ASSERT_EQ(recordings.size(), 1) << "nothing recorded in " << videos.path().toStdString();
	const RecordedFile recorded = ReadRecordedFile(videos.filePath(recordings[0]));
	EXPECT_EQ(recorded.error, "");
	const QImage frame = recorded.middleFrame;
	ASSERT_EQ(frame.size() * 2, small) << "the recording is not 960x540";
	auto colourAt = [&](double x, double y) {
		return frame.pixel(int(frame.width() * x), int(frame.height() * y));
	};
	EXPECT_TRUE(Near(colourAt(0.12, 0.12), orange));
	EXPECT_TRUE(Near(colourAt(0.22, 0.22), orange));
	EXPECT_FALSE(Near(colourAt(0.3, 0.12), orange)) << "the picture grew on the canvas";
	EXPECT_FALSE(Near(colourAt(0.12, 0.3), orange));
	for (const QLineF &stroke : strokes) {
		const QPointF middle = stroke.pointAt(0.5);
		bool red = false;
		for (int dy = -2; dy <= 2 && !red; ++dy)
			for (int dx = -2; dx <= 2 && !red; ++dx) {
				const QPoint p(int(frame.width() * middle.x()) + dx,
					       int(frame.height() * middle.y()) + dy);
				// Colour is kept for each 2 x 2 pixels: a thin stroke is redder
				// than its surroundings, if not pure red.
				const QRgb c = frame.pixel(p);
				red = qRed(c) > 120 && qGreen(c) < 100 && qRed(c) > qBlue(c) + 60;
			}
		EXPECT_TRUE(red) << "the recording lacks the stroke through " << middle.x() << ","
				 << middle.y();
	}
	ASSERT_TRUE(Click("BasicLiveHelper", "close"));
	EXPECT_TRUE(Ended());
}

int main(int argc, char **argv)
{
	return RunProgramSessions(argc, argv);
}
