#include "MonitorLiveDialog.h"
#include "MonitorRegionGeometry.h"
#include "RtcShareEncoder.h"

#include <gtest/gtest.h>

#include <ostream>

// Rectangles in failure messages as x,y widthxheight.
inline void PrintTo(const QRect &rect, std::ostream *out)
{
	*out << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height();
}

// The screen share's rules that need no window: where the region frame opens and what it
// crops, how its corners and drag tab follow the mouse, the RTC encoder's share values and
// the live clock.

namespace
{

using namespace MonitorRegion;

const QPoint origin(0, 0);
const QSize screen(1920, 1080);
const QSize wide(16, 9);

TEST(ScreenShareRules, TheRegionOpensAtItsPlaceWithItsCrop)
{
	EXPECT_EQ(Aspect(1280, 720), wide);
	EXPECT_EQ(Aspect(1920, 1200), QSize(8, 5));
	EXPECT_EQ(Aspect(0, 720), wide);
	const QRect frame = OpeningGeometry(origin, wide);
	EXPECT_EQ(frame, QRect(100, 100, 656, 382));
	const Crop crop = RegionCrop(frame, origin, screen, 1);
	EXPECT_EQ(crop.left, 108);
	EXPECT_EQ(crop.top, 114);
	EXPECT_EQ(crop.right, 1173);
	EXPECT_EQ(crop.bottom, 607);
	// On a second screen to the right, at twice the pixels.
	const QPoint second(1920, 0);
	const QRect there = OpeningGeometry(second, wide);
	EXPECT_EQ(there.topLeft(), QPoint(2020, 100));
	const Crop doubled = RegionCrop(there, second, screen, 2);
	EXPECT_EQ(doubled.left, 216);
	EXPECT_EQ(doubled.top, 228);
	EXPECT_EQ(doubled.right, 2346);
	EXPECT_EQ(doubled.bottom, 1214);
}

TEST(ScreenShareRules, CornersFollowTheAspectAndKeepTheMinimum)
{
	const QRect frame(100, 100, 656, 382); // bottom-right (755, 481)
	const struct {
		int corner;
		QPoint pointer;
		QRect expected;
	} cases[] = {
	    // Each corner dragged to 700 pixels from the opposite one: 688 x 400, whichever
	    // corner it is, the opposite corner kept where it was.
	    {CornerBottomRight, {800, 600}, {100, 100, 688, 400}},
	    {CornerBottomLeft, {55, 600}, {68, 100, 688, 400}},
	    {CornerTopLeft, {55, 0}, {68, 82, 688, 400}},
	    {CornerTopRight, {800, 50}, {100, 82, 688, 400}},
	    // Any width at or below the minimum: 320 x 193, on the left as on the right.
	    {CornerBottomRight, {150, 150}, {100, 100, 320, 193}},
	    {CornerBottomLeft, {700, 600}, {436, 100, 320, 193}},
	    {CornerTopLeft, {700, 400}, {436, 289, 320, 193}},
	    // Past the top of the screen the geometry stays for that move.
	    {CornerTopRight, {1500, 0}, frame},
	};
	for (const auto &c : cases)
		EXPECT_EQ(CornerDraggedGeometry(c.corner, c.pointer, frame, wide, origin, screen),
			  c.expected)
		    << "corner " << c.corner << " to " << c.pointer.x() << "," << c.pointer.y();
	// Past the bottom, too; a top that reaches the screen's first row is on it.
	const QRect low(100, 700, 656, 382);
	EXPECT_EQ(CornerDraggedGeometry(CornerBottomRight, {1800, 1080}, low, wide, origin, screen),
		  low);
	const QRect high(100, 18, 656, 382); // bottom 399
	EXPECT_EQ(CornerDraggedGeometry(CornerTopLeft, {55, 0}, high, wide, origin, screen),
		  QRect(68, 0, 688, 400));
}

TEST(ScreenShareRules, TheHandlesAndTheDragTab)
{
	const QRect frame(100, 100, 656, 382); // bottom-right (755, 481)
	const struct {
		QPoint pointer;
		int corner;
	} cases[] = {
	    {{100, 106}, CornerTopLeft},     {{104, 142}, CornerTopLeft},
	    {{755, 110}, CornerTopRight},    {{719, 114}, CornerTopRight},
	    {{104, 445}, CornerBottomLeft},  {{136, 481}, CornerBottomLeft},
	    {{755, 481}, CornerBottomRight}, {{747, 445}, CornerBottomRight},
	    {{400, 300}, CornerNone},        {{100, 105}, CornerNone},
	};
	for (const auto &c : cases)
		EXPECT_EQ(HitTestCorner(c.pointer, frame), c.corner)
		    << c.pointer.x() << "," << c.pointer.y();

	// Dragged by its tab off the screen, the frame stays on it.
	EXPECT_EQ(DraggedTopLeft({-400, -300}, {300, 5}, frame, origin, screen), QPoint(0, 0));
	EXPECT_EQ(DraggedTopLeft({3000, 2000}, {300, 5}, frame, origin, screen),
		  QPoint(1920 - 655, 1080 - 381));
	EXPECT_EQ(ClampToScreen({-5, 2000}, origin, screen), QPoint(0, 1080));
}

TEST(ScreenShareRules, ASmallerScreenTakesTheFrameBack)
{
	// Still fits: only moved back onto the screen.
	EXPECT_EQ(FittedToScreen(QRect(1200, 600, 656, 382), wide, origin, QSize(1280, 720)),
		  QRect(1280 - 655, 720 - 381, 656, 382));
	// Larger than the screen now: the opening size, on the screen.
	EXPECT_EQ(FittedToScreen(QRect(0, 0, 1600, 922), wide, origin, QSize(1024, 768)),
		  QRect(0, 0, 656, 382));
}

TEST(ScreenShareRules, TheRtcEncoderSharesAtMostFifteenFramesAndAtLeastAMegabit)
{
	const struct {
		int fps, kbps, shareFps, shareKbps;
	} cases[] = {
	    {30, 600, 15, 1000},
	    {10, 600, 10, 1000},
	    {16, 1500, 15, 1500},
	    {15, 1000, 15, 1000},
	};
	for (const auto &c : cases) {
		const RtcEncoderValues share =
		    RtcShareEncoder::ShareValues({640, 360, c.fps, c.kbps}, 1280, 720);
		EXPECT_EQ(share, (RtcEncoderValues{1280, 720, c.shareFps, c.shareKbps}))
		    << c.fps << " fps, " << c.kbps << " kbps";
	}
}

TEST(ScreenShareRules, TheClockCountsHoursWithoutWrapping)
{
	EXPECT_EQ(MonitorLiveDialog::FormatDuration(0), "00:00:00");
	EXPECT_EQ(MonitorLiveDialog::FormatDuration(3725), "01:02:05");
	EXPECT_EQ(MonitorLiveDialog::FormatDuration(100 * 3600), "100:00:00");
}

} // namespace
