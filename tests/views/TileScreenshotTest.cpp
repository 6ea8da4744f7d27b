#include "EngineEventObserve.h"
#include "FViewContainWidget.h"
#include "LocalVideoView.h"
#include "ScreenshotFolder.h"
#include "TileTestSupport.h"
#include "ViewControlWidget.h"
#include "ViewInfoWidget.h"
#include "ViewTestSources.h"

#include <QCursor>
#include <QLabel>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <obs.hpp>

namespace
{

class TileScreenshotTest : public TileFixture
{
protected:
	// Whether the overlay of the view lies over it, cut to its children.
	static bool OverlayPlaced(VideoViewBase *view)
	{
		QStackedWidget *stack = view->GetOverlayStack();
		return stack && stack->isVisible() && !stack->mask().isEmpty() &&
		       stack->geometry() == QRect(view->mapToGlobal(QPoint(0, 0)), view->size());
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
	// Black pixels: what an overlay's clear parts show without a compositor (the Test
	// Camera's bars have none at the top).
	static bool HasBlack(const QImage &shot, const QRect &area)
	{
		for (int y = area.top(); y <= area.bottom(); ++y)
			for (int x = area.left(); x <= area.right(); ++x)
				if ((shot.pixel(x, y) & 0xffffff) == 0)
					return true;
		return false;
	}
	static QLabel *NickLabel(VideoViewBase *view, bool centred)
	{
		for (QLabel *label : view->GetInfoWidget()->findChildren<QLabel *>("nickName"))
			if ((label->alignment() == Qt::AlignCenter) == centred)
				return label;
		return nullptr;
	}
};

} // namespace

// The preview and three remote tiles in a 2 x 2 grid, one of them with its video muted and
// its nickname in the middle: the overlays cover their labels and buttons, not the video.
TEST_F(TileScreenshotTest, GridOfThePreviewAndThreeRemoteTiles)
{
	ASSERT_TRUE(obs_initialized()) << "needs an X display";
	ASSERT_NE(obs_source_get_display_name("dshow_input"), nullptr)
	    << "the source module is not loaded";
	OBSSourceAutoRelease camera = CreateTestCamera();
	obs_set_output_source(0, camera);

	const char *guests[][3] = {
	    {"g1", "guest", "Gus Grant"}, {"g2", "student", "Sue Sommer"}, {"g3", "guest", "Ann Avery"}};
	for (const auto &guest : guests) {
		AddGuest(guest[0], guest[1], guest[2]);
		ASSERT_TRUE(Join(guest[0]));
	}
	RaiseRtc(10, "g2", 0, true);
	RaiseRtc(9, "g3", 0, true);
	room->FindUser("g1")->SetDrawAccess(true);
	room->FindUser("g3")->SetMasterAccess(true);
	ASSERT_TRUE(WaitFor([&] { return room->FindUser("g2")->IsVideoMute(); }));

	LocalVideoView *preview = window->mainView;
	QObject::connect(preview, &LocalVideoView::DisplayCreated, [&](LocalVideoView *view) {
		if (view->GetDisplay())
			obs_display_add_draw_callback(view->GetDisplay(), DrawFitted, camera.Get());
	});
	preview->CreateFloatWidgets();
	window->setWindowTitle("Tiles");
	auto *grid = new FViewContainWidget(window->hostLayout, preview, window.get());
	window->videoLayout->insertWidget(0, grid);
	grid->setFixedSize(961, 541);
	window->move(40, 40);
	window->show();
	ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
	ASSERT_TRUE(QTest::qWaitFor([&] { return !grid->GetLayoutTimer()->isActive(); }, 3000));
	ASSERT_EQ(grid->GetViewCount(), 4);

	RaiseRtc(7, "g1", 6);
	std::vector<VideoViewBase *> views;
	VideoViewBase *gus = nullptr;
	for (const QPointer<VideoViewBase> &view : grid->GetViews()) {
		views.push_back(view);
		if (view->GetUser()->UserUniqueId() == "g1")
			gus = view;
	}
	// The pointer over Gus's tile: its controls show, the others' hide.
	QCursor::setPos(gus->mapToGlobal(QPoint(gus->width() / 2, gus->height() / 2)));
	ASSERT_TRUE(QTest::qWaitFor(
	    [&] {
		    for (VideoViewBase *view : views)
			    if (view->GetControlWidget()->isVisible() != (view == gus))
				    return false;
		    return true;
	    },
	    3000));
	const QRect previewRect(preview->mapTo(window.get(), QPoint(0, 0)), preview->size());
	ScreenshotFolder folder;
	QImage shot;
	const bool ready = QTest::qWaitFor(
	    [&] {
		    for (VideoViewBase *view : views)
			    if (!OverlayPlaced(view))
				    return false;
		    shot = folder.Take(window.get(), "tiles-grid");
		    return !shot.isNull() && ShowsColourBars(shot, previewRect) &&
			   !HasBlack(shot, previewRect.adjusted(0, 0, 0, -200));
	    },
	    10000);
	ASSERT_TRUE(ready) << "the preview never showed the camera under its overlay";
	EXPECT_EQ(preview->size(), QSize(480, 270));

	// The preview's picture shows across its middle, above and below.
	for (int y : {previewRect.top() + 60, previewRect.center().y(), previewRect.bottom() - 60})
		EXPECT_TRUE(ShowsColourBars(shot, QRect(previewRect.left(), y - 1, previewRect.width(),
						       3)))
		    << "row " << y;

	// The remote tiles: wherever the overlay has no child, the tile's own picture.
	const QColor background(0x10, 0x12, 0x16);
	for (size_t i = 1; i < views.size(); ++i) {
		const std::vector<QPoint> points = UncoveredPoints(views[i], window.get());
		int picture = 0;
		for (const QPoint &point : points)
			picture += QColor(shot.pixel(point)) == background;
		EXPECT_GT(points.size(), 1500u);
		EXPECT_EQ(picture, int(points.size())) << "tile " << i;
	}

	// The overlays are on top: the nicknames' letters show, in the middle for the user
	// whose video is muted.
	for (size_t i = 1; i < views.size(); ++i) {
		const bool muted = views[i]->IsVideoMuted();
		EXPECT_EQ(muted, views[i]->GetUser()->UserUniqueId() == "g2");
		EXPECT_GT(LightPixels(shot, NickLabel(views[i], muted), window.get()), 30) << i;
	}

	obs_display_remove_draw_callback(preview->GetDisplay(), DrawFitted, camera.Get());
	obs_set_output_source(0, nullptr);
}
