// The tiles as a host sees them in RTC mode: the engine publishes into the local service's
// RTC room through zephyr_link, three simulated guests join and publish, and the RTC SDK
// stand-in draws each guest's stream into the guest's tile; one guest turns its camera off.

#include "EngineEventObserve.h"
#include "EngineTestSupport.h"
#include "FViewContainWidget.h"
#include "LocalVideoView.h"
#include "RoomFixture.h"
#include "ScreenshotFolder.h"
#include "TileTestSupport.h"
#include "ViewControlWidget.h"
#include "ViewInfoWidget.h"
#include "ViewTestSources.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QLabel>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <enginekit/LiveCoreEngine.h>
#include <enginekit/testing/EngineProbe.h>
#include <jansson.h>
#include <obs.hpp>

#include <UCloudRtcProbe.h>

namespace
{

class TileScreenshotTest : public RoomServiceFixture
{
protected:
	void SetUp() override
	{
		RoomServiceFixture::SetUp();
		ASSERT_TRUE(obs_initialized()) << "needs an X display";
		UCloudRtcProbe::UseDefaultRoomAddress();
		UCloudRtcProbe::SetAuto(true);
		handler = std::make_unique<RecordingHandler>(EngineEventObserve::Instance());
		std::string message;
		ASSERT_EQ(room->SyncLogin("100003", "ppt-t", "", message), 0) << message;
		ASSERT_EQ(engine->GetOutputMode(), OutputModeRTC);
		// The test program has loaded our modules already.
		EngineProbe::LoadModules(false);
		ASSERT_TRUE(
		    engine->InitEngine(handler.get(), TestStartParams("RudorEruza.ini", "tiles")));
		room->ApplyRtcConfig();
		ASSERT_TRUE(EngineProbe::Output());
		roomId = QString::fromStdString(room->GetLoginData().channelId);
	}
	void TearDown() override
	{
		window.reset();
		engine->CloseEngine();
		EngineProbe::LoadModules(true);
		RoomServiceFixture::TearDown();
	}

	// A participant the room client knows by name before its stream arrives.
	void KnowGuest(const char *uid, const char *userType, const char *nick)
	{
		json_t *user = json_object();
		json_object_set_new(user, "userId", json_string(uid));
		json_object_set_new(user, "userType", json_string(userType));
		json_object_set_new(user, "nick", json_string(nick));
		room->ParseUser(uid, user)->SetRtcUid(uid);
		json_decref(user);
	}
	void Guest(const char *uid, const QJsonObject &action) const
	{
		QJsonObject body = action;
		body["roomId"] = roomId;
		body["uid"] = uid;
		service.Admin("POST", "/admin/rtc/user", body);
	}
	static size_t DrawnViews()
	{
		size_t drawn = 0;
		for (const UCloudRtcProbe::RemoteView &view : UCloudRtcProbe::RemoteViews())
			drawn += view.framesDrawn > 2;
		return drawn;
	}

	// Whether the overlay of the view lies over it, cut to its children.
	static bool OverlayPlaced(VideoViewBase *view)
	{
		QStackedWidget *stack = view->GetOverlayStack();
		return stack && stack->isVisible() && !stack->mask().isEmpty() &&
		       stack->mapToGlobal(QPoint(0, 0)) == view->mapToGlobal(QPoint(0, 0)) &&
		       stack->size() == view->size();
	}
	// Points of the view (window coordinates) that its overlay leaves to the picture.
	static std::vector<QPoint> UncoveredPoints(VideoViewBase *view, QWidget *window)
	{
		std::vector<QPoint> points;
		const QRegion mask = view->GetOverlayStack()->mask();
		const QPoint origin = view->mapTo(window, QPoint(0, 0));
		for (int y = 3; y < view->height(); y += 8)
			for (int x = 3; x < view->width(); x += 8)
				if (!mask.contains(QPoint(x, y)))
					points.push_back(origin + QPoint(x, y));
		return points;
	}
	// Black: what an overlay's clear parts show without a compositor.
	static bool IsBlack(const QImage &shot, QPoint point)
	{
		return (shot.pixel(point) & 0xffffff) == 0;
	}
	static int BlackPoints(const QImage &shot, const std::vector<QPoint> &points)
	{
		int black = 0;
		for (const QPoint &point : points)
			black += IsBlack(shot, point);
		return black;
	}
	// Light pixels (text) of a label of an overlay in the shot of the window.
	static int LightPixels(const QImage &shot, QLabel *label, QWidget *window)
	{
		const QRect box(label->mapToGlobal(QPoint(0, 0)) - window->mapToGlobal(QPoint(0, 0)),
				label->size());
		int light = 0;
		for (int y = box.top(); y <= box.bottom(); ++y)
			for (int x = box.left(); x <= box.right(); ++x)
				light += QColor(shot.pixel(x, y)).value() > 200;
		return light;
	}
	static QLabel *NickLabel(VideoViewBase *view, bool centred)
	{
		for (QLabel *label : view->GetInfoWidget()->findChildren<QLabel *>("nickName"))
			if ((label->alignment() == Qt::AlignCenter) == centred)
				return label;
		return nullptr;
	}

	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
	std::unique_ptr<RecordingHandler> handler;
	std::unique_ptr<TileWindow> window;
	QString roomId;
};

} // namespace

// The preview and three remote tiles in a 2 x 2 grid, one of them with its video muted and
// its nickname in the middle: the overlays cover their labels and buttons, not the video.
TEST_F(TileScreenshotTest, GridOfThePreviewAndThreeRemoteTiles)
{
	// The program: the Test Camera in the engine's scene, published into the room.
	OBSSourceAutoRelease program = obs_get_output_source(0);
	ASSERT_TRUE(program);
	OBSDataAutoRelease cameraSettings = obs_data_create();
	obs_data_set_string(cameraSettings, "video_device_id", "test_camera");
	OBSSourceAutoRelease camera = engine->AddSource(obs_scene_from_source(program),
							"dshow_input", "Camera", cameraSettings, true);
	ASSERT_TRUE(camera) << "the source module is not loaded";
	ASSERT_TRUE(engine->StartStreamOutput());
	ASSERT_TRUE(handler->WaitFor("OnStreamingStart", std::chrono::seconds(10)));

	window = std::make_unique<TileWindow>();
	LocalVideoView *preview = window->mainView;
	QObject::connect(preview, &LocalVideoView::DisplayCreated, [&](LocalVideoView *view) {
		if (view->GetDisplay())
			obs_display_add_draw_callback(view->GetDisplay(), DrawFitted, program.Get());
	});
	preview->CreateFloatWidgets();
	window->setWindowTitle("Tiles");
	auto *grid = new FViewContainWidget(window->hostLayout, preview, window.get());
	window->videoLayout->insertWidget(0, grid);
	grid->setFixedSize(961, 541);
	window->move(40, 40);
	window->show();
	ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

	const char *guests[][3] = {
	    {"g1", "guest", "Gus Grant"}, {"g2", "student", "Sue Sommer"}, {"g3", "guest", "Ann Avery"}};
	for (const auto &guest : guests) {
		KnowGuest(guest[0], guest[1], guest[2]);
		Guest(guest[0], {{"action", "join"}});
		Guest(guest[0], {{"action", "publish"}, {"mediaType", 1}, {"video", true}, {"audio", true}});
	}
	room->FindUser("g1")->SetDrawAccess(true);
	room->FindUser("g3")->SetMasterAccess(true);
	ASSERT_TRUE(WaitFor([&] { return grid->GetViewCount() == 4; }, 15000));
	Guest("g2", {{"action", "mute"}, {"track", "video"}, {"mute", true}});
	Guest("g3", {{"action", "mute"}, {"track", "audio"}, {"mute", true}});
	Guest("g1", {{"action", "volume"}, {"volume", 70}});
	ASSERT_TRUE(WaitFor([&] { return room->FindUser("g2")->IsVideoMute(); }, 10000));
	ASSERT_TRUE(WaitFor([&] { return room->FindUser("g3")->IsAudioMute(); }, 10000));
	ASSERT_TRUE(WaitFor([&] { return !grid->GetLayoutTimer()->isActive(); }, 3000));

	std::vector<VideoViewBase *> views;
	VideoViewBase *gus = nullptr;
	for (const QPointer<VideoViewBase> &view : grid->GetViews()) {
		views.push_back(view);
		if (view->GetUser()->UserUniqueId() == "g1")
			gus = view;
	}
	ASSERT_EQ(views.front(), preview);
	ASSERT_NE(gus, nullptr);
	// The SDK draws the two guests whose cameras are on.
	ASSERT_TRUE(WaitFor([&] { return DrawnViews() == 2; }, 10000));

	// The pointer over Gus's tile: its controls show, the others' hide. The pointer is the
	// shared display's: it is put back should a test beside this one move it, and it moves
	// a pixel each second, as a resting hand does, should the program miss its arrival.
	const QPoint onGus = gus->mapToGlobal(QPoint(gus->width() / 2, gus->height() / 2));
	QPoint pointer = onGus;
	window->raise();
	QCursor::setPos(pointer);
	QElapsedTimer resting;
	resting.start();
	ASSERT_TRUE(QTest::qWaitFor(
	    [&] {
		    if (resting.elapsed() >= 1000) {
			    resting.restart();
			    pointer = pointer == onGus ? onGus + QPoint(1, 0) : onGus;
		    }
		    if (QCursor::pos() != pointer)
			    QCursor::setPos(pointer);
		    for (VideoViewBase *view : views)
			    if (view->GetControlWidget()->isVisible() != (view == gus))
				    return false;
		    return true;
	    },
	    10000));

	const QRect previewRect(preview->mapTo(window.get(), QPoint(0, 0)), preview->size());
	const QColor ground(0x10, 0x12, 0x16);
	auto groundIn = [&](const QImage &image, const std::vector<QPoint> &points) {
		int count = 0;
		for (const QPoint &point : points)
			count += QColor(image.pixel(point)) == ground;
		return count;
	};
	ScreenshotFolder folder;
	QImage shot;
	const bool ready = QTest::qWaitFor(
	    [&] {
		    for (VideoViewBase *view : views)
			    if (!OverlayPlaced(view))
				    return false;
		    shot = folder.Take(window.get(), "tiles-grid");
		    // Black in the preview: the hidden controls' place not drawn again yet.
		    if (shot.isNull() || !ShowsColourBars(shot, previewRect) ||
			BlackPoints(shot, UncoveredPoints(preview, window.get())) != 0)
			    return false;
		    // The X server paints a tile's ground where it exposes it; the SDK draws
		    // over it with its next frame.
		    for (size_t i = 1; i < views.size(); ++i)
			    if (!views[i]->IsVideoMuted() &&
				groundIn(shot, UncoveredPoints(views[i], window.get())) != 0)
				    return false;
		    return true;
	    },
	    10000);
	ASSERT_TRUE(ready) << "the preview never showed the camera under its overlay, or a "
			      "guest's tile never showed the guest's picture";
	EXPECT_EQ(preview->size(), QSize(480, 270));

	// The preview's picture shows across its middle, above and below.
	for (int y : {previewRect.top() + 60, previewRect.center().y(), previewRect.bottom() - 60})
		EXPECT_TRUE(ShowsColourBars(shot, QRect(previewRect.left(), y - 1, previewRect.width(),
						       3)))
		    << "row " << y;

	// The remote tiles: wherever the overlay has no child, the guest's picture (the SDK's
	// in the guest's colour), or the tile's own ground while the camera is off.
	for (size_t i = 1; i < views.size(); ++i) {
		const bool cameraOff = views[i]->IsVideoMuted();
		const std::vector<QPoint> points = UncoveredPoints(views[i], window.get());
		const int black = BlackPoints(shot, points);
		int groundPoints = 0, colourful = 0;
		for (const QPoint &point : points) {
			const QColor colour(shot.pixel(point));
			groundPoints += colour == ground;
			colourful += colour.saturation() > 60;
		}
		EXPECT_GT(points.size(), 1500u);
		EXPECT_EQ(black, 0) << "tile " << i;
		if (cameraOff) {
			EXPECT_EQ(groundPoints, int(points.size())) << "tile " << i;
		} else {
			EXPECT_EQ(groundPoints, 0) << "tile " << i;
			EXPECT_GT(colourful, int(points.size()) / 2) << "tile " << i;
		}
	}

	// The overlays are on top: the nicknames' letters show, in the middle for the guest
	// whose camera is off.
	for (size_t i = 1; i < views.size(); ++i) {
		const bool muted = views[i]->IsVideoMuted();
		EXPECT_EQ(muted, views[i]->GetUser()->UserUniqueId() == "g2");
		EXPECT_GT(LightPixels(shot, NickLabel(views[i], muted), window.get()), 30) << i;
	}

	obs_display_remove_draw_callback(preview->GetDisplay(), DrawFitted, program.Get());
	engine->StopStreamOutput();
	ASSERT_TRUE(handler->WaitFor("OnStreamingStop", std::chrono::seconds(5)));
}

// The grid made again while a guest's camera is off, as the window makes its tiles after a
// screen share: the guest's new tile shows its own ground under the camera-off sign, and the
// SDK draws nothing into it (it would draw the stream's last picture, or its own "video
// off" frame); the guest whose camera is on shows in its new tile.
TEST_F(TileScreenshotTest, ATileMadeAgainWhileTheCameraIsOffShowsNoPicture)
{
	ASSERT_TRUE(engine->StartStreamOutput());
	ASSERT_TRUE(handler->WaitFor("OnStreamingStart", std::chrono::seconds(10)));
	window = std::make_unique<TileWindow>();
	LocalVideoView *preview = window->mainView;
	preview->CreateFloatWidgets();
	window->setWindowTitle("Tiles");
	auto makeGrid = [&] {
		auto *grid = new FViewContainWidget(window->hostLayout, preview, window.get());
		window->videoLayout->insertWidget(0, grid);
		grid->setFixedSize(961, 541);
		return grid;
	};
	QPointer<FViewContainWidget> grid = makeGrid();
	window->move(40, 40);
	window->show();
	ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
	for (const char *uid : {"g1", "g2"}) {
		KnowGuest(uid, "guest", uid);
		Guest(uid, {{"action", "join"}});
		Guest(uid, {{"action", "publish"}, {"mediaType", 1}, {"video", true}, {"audio", true}});
	}
	ASSERT_TRUE(WaitFor([&] { return grid->GetViewCount() == 3; }, 15000));
	Guest("g2", {{"action", "mute"}, {"track", "video"}, {"mute", true}});
	ASSERT_TRUE(WaitFor([&] { return room->FindUser("g2")->IsVideoMute(); }, 10000));

	delete grid;
	grid = makeGrid();
	ASSERT_TRUE(WaitFor([&] { return grid->GetViewCount() == 3; }, 5000));
	VideoViewBase *cameraOff = nullptr, *cameraOn = nullptr;
	for (const QPointer<VideoViewBase> &view : grid->GetViews()) {
		const std::string uid = view->GetUser() ? view->GetUser()->UserUniqueId() : "";
		if (uid == "g2")
			cameraOff = view;
		else if (uid == "g1")
			cameraOn = view;
	}
	ASSERT_TRUE(cameraOff && cameraOn);
	ASSERT_TRUE(cameraOff->IsVideoMuted());
	auto framesIn = [](VideoViewBase *tile) {
		uint64_t frames = 0;
		for (const UCloudRtcProbe::RemoteView &view : UCloudRtcProbe::RemoteViews())
			if (view.window == int64_t(tile->winId()))
				frames += view.framesDrawn;
		return frames;
	};
	// g1's new tile is drawn, so the SDK has had its turns at g2's.
	ASSERT_TRUE(WaitFor([&] { return framesIn(cameraOn) > 2; }, 10000));
	EXPECT_EQ(framesIn(cameraOff), 0u);

	// The shot once g1's picture shows in its tile: g2's shows the tile's ground.
	const QColor ground(0x10, 0x12, 0x16);
	ScreenshotFolder folder;
	QImage shot;
	int groundPoints = 0, offPoints = 0;
	const bool drawn = QTest::qWaitFor(
	    [&] {
		    if (!OverlayPlaced(cameraOff) || !OverlayPlaced(cameraOn))
			    return false;
		    shot = folder.Take(window.get(), "tiles-made-again-camera-off");
		    if (shot.isNull())
			    return false;
		    const std::vector<QPoint> on = UncoveredPoints(cameraOn, window.get());
		    int colourful = 0;
		    for (const QPoint &point : on) {
			    const QColor colour(shot.pixel(point));
			    colourful += colour != ground && colour.saturation() > 60;
		    }
		    const std::vector<QPoint> off = UncoveredPoints(cameraOff, window.get());
		    offPoints = int(off.size());
		    groundPoints = 0;
		    for (const QPoint &point : off)
			    groundPoints += QColor(shot.pixel(point)) == ground;
		    return colourful > int(on.size()) / 2;
	    },
	    10000);
	ASSERT_TRUE(drawn) << "g1's new tile never showed its picture";
	EXPECT_EQ(groundPoints, offPoints) << "points of g2's tile that show its ground";
	EXPECT_GT(LightPixels(shot, NickLabel(cameraOff, true), window.get()), 30);

	engine->StopStreamOutput();
	ASSERT_TRUE(handler->WaitFor("OnStreamingStop", std::chrono::seconds(5)));
}
