#include "MeterTestSupport.h"
#include "VolumeMeterControl.h"
#include "VolumeMeterTimer.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{

// Meters without a source: one displayed channel on a stereo output, levels handed in by
// the test on a clock of its own.
class VolumeMeterTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		fakeNow = 100 * kSecondNs;
		meter.SetClock(FakeClock);
	}

	float PaintAt(uint64_t now)
	{
		fakeNow = now;
		return meter.RefreshDisplayLevel(now);
	}

	VolumeMeter meter{nullptr};
};

TEST_F(VolumeMeterTest, LevelRisesAtOnce)
{
	Deliver(meter, {-40.0f});
	EXPECT_FLOAT_EQ(PaintAt(fakeNow), -40.0f);
	fakeNow += kSecondNs / 100;
	Deliver(meter, {-6.0f});
	EXPECT_FLOAT_EQ(PaintAt(fakeNow + kSecondNs / 100), -6.0f);
}

TEST_F(VolumeMeterTest, LevelFallsAt11_76DbPerSecondDownToThePeak)
{
	Deliver(meter, {-10.0f});
	uint64_t now = fakeNow;
	ASSERT_FLOAT_EQ(PaintAt(now), -10.0f);
	for (int step = 1; step <= 30; ++step) {
		now += kSecondNs / 10;
		fakeNow = now;
		Deliver(meter, {-40.0f});
		const float expected = std::max(-10.0f - 1.176f * float(step), -40.0f);
		EXPECT_NEAR(PaintAt(now), expected, 1e-3) << "after " << step * 100 << " ms";
	}
}

TEST_F(VolumeMeterTest, LevelAboveZeroShowsAtOnceAndFallsToZeroAtTheNextUpdate)
{
	Deliver(meter, {3.0f});
	EXPECT_FLOAT_EQ(PaintAt(fakeNow), 3.0f);
	Deliver(meter, {-10.0f});
	EXPECT_FLOAT_EQ(PaintAt(fakeNow), 0.0f);
}

TEST_F(VolumeMeterTest, HalfASecondWithoutLevelsClearsThem)
{
	Deliver(meter, {-20.0f});
	const uint64_t delivered = fakeNow;
	EXPECT_FLOAT_EQ(PaintAt(delivered + kSecondNs * 49 / 100), -20.0f);
	EXPECT_EQ(PaintAt(delivered + kSecondNs * 51 / 100), VolumeMeter::kClearedLevel);
	// Cleared is cleared: a later paint does not bring the old peak back.
	EXPECT_EQ(PaintAt(delivered + kSecondNs), VolumeMeter::kClearedLevel);
}

// The audio thread stamps a delivery with its own reading of the clock, which may come
// after the paint's: such a delivery is fresh, not half a second old.
TEST_F(VolumeMeterTest, DeliveryNewerThanThePaintIsNotIdle)
{
	Deliver(meter, {-20.0f});
	EXPECT_FLOAT_EQ(meter.RefreshDisplayLevel(fakeNow - kSecondNs / 1000), -20.0f);
}

// Real clock, real threads: a source delivering every millisecond never looks idle to the
// paints running beside it.
TEST(VolumeMeterThreadTest, PaintsBesideSteadyDeliveriesNeverClear)
{
	VolumeMeter meter(nullptr);
	std::atomic<bool> stop{false};
	std::thread audio([&] {
		while (!stop.load()) {
			Deliver(meter, {-12.0f});
			std::this_thread::sleep_for(std::chrono::microseconds(200));
		}
	});
	Deliver(meter, {-12.0f});
	int cleared = 0;
	QElapsedTimer elapsed;
	elapsed.start();
	while (elapsed.elapsed() < 300) {
		if (meter.RefreshDisplayLevel(meter.Now()) == VolumeMeter::kClearedLevel)
			++cleared;
	}
	stop = true;
	audio.join();
	EXPECT_EQ(cleared, 0);
}

TEST(VolumeMeterLengthTest, LitLengthStaysInRange)
{
	struct Case {
		float level;
		int width;
		int length;
	} cases[] = {
	    {0.0f, 200, 200},    {6.0f, 200, 200},
	    {-30.0f, 200, 100},  {-12.0f, 200, 160},
	    {-59.99f, 200, 0},   {-60.0f, 200, 0},
	    {-80.0f, 200, 0},    {VolumeMeter::kClearedLevel, 200, 0},
	    {-INFINITY, 200, 0}, {INFINITY, 200, 200},
	    {NAN, 200, 0},       {-12.0f, 0, 0},
	};
	for (const Case &c : cases)
		EXPECT_EQ(VolumeMeter::LitLength(c.level, c.width), c.length)
		    << "level " << c.level << " width " << c.width;
}

TEST(VolumeMeterTimerTest, OneTimerWhileMetersLiveAndANewOneAfterwards)
{
	QPointer<VolumeMeterTimer> first;
	{
		VolumeMeter a(nullptr);
		VolumeMeter b(nullptr);
		first = a.GetTimer();
		ASSERT_TRUE(first);
		EXPECT_EQ(b.GetTimer(), first.data());
		EXPECT_TRUE(first->isActive());
		EXPECT_EQ(first->interval(), VolumeMeterTimer::kIntervalMs);
		EXPECT_EQ(first->Meters(), (QList<VolumeMeter *>{&a, &b}));
	}
	EXPECT_TRUE(first.isNull());

	VolumeMeter c(nullptr);
	ASSERT_NE(c.GetTimer(), nullptr);
	EXPECT_TRUE(c.GetTimer()->isActive());
	EXPECT_EQ(c.GetTimer()->Meters(), QList<VolumeMeter *>{&c});
}

TEST(VolumeMeterTimerTest, TimerRepaintsEveryMeter)
{
	struct PaintCounter : QObject {
		int paints = 0;
		bool eventFilter(QObject *, QEvent *event) override
		{
			if (event->type() == QEvent::Paint)
				++paints;
			return false;
		}
	};
	QWidget window;
	VolumeMeterControl first(nullptr, &window);
	VolumeMeterControl second(nullptr, &window);
	second.move(0, 20);
	PaintCounter a;
	PaintCounter b;
	first.installEventFilter(&a);
	second.installEventFilter(&b);
	window.resize(200, 40);
	window.show();
	ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
	const int before = a.paints;
	EXPECT_TRUE(QTest::qWaitFor([&] { return a.paints >= before + 3 && b.paints >= 3; }, 2000));
}

// The bar against the rule it is drawn by, column by column: the gradient up to the lit
// length; over it the separator (x, 3 wide) of every segment x = 4, 11, ... (while x + 3
// fits) that begins below the length, and the unlit face (x - 4, 4 wide) of the others.
char ExpectedColumn(int x, int length, int width)
{
	char kind = x < length ? 'g' : '.';
	for (int s = 4; s + 3 <= width; s += 7) {
		if (s - 4 < length) {
			if (x >= s && x < s + 3)
				kind = 's';
		} else if (x >= s - 4 && x < s) {
			kind = 'u';
		}
	}
	return kind;
}

char PaintedColumn(QRgb pixel)
{
	switch (pixel & 0xFFFFFF) {
	case 0x00FF00:
		return 'g';
	case 0x0000FF:
		return 's';
	case 0xFF00FF:
		return 'u';
	default:
		return '.';
	}
}

TEST_F(VolumeMeterTest, BarIsDrawnSegmentBySegment)
{
	VolumeMeterControl bar(nullptr);
	bar.SetClock(FakeClock);
	bar.ensurePolished();
	bar.SetGradientStartColor(QColor(0, 255, 0));
	bar.SetGradientEndColor(QColor(0, 255, 0));
	bar.SetSeparatorColor(QColor(0, 0, 255));
	bar.SetUnlitColor(QColor(255, 0, 255));
	const float levels[] = {0.0f,     6.0f,   -0.5f,
				-12.0f,   -17.3f, -30.0f,
				-59.9f,   -60.0f, VolumeMeter::kClearedLevel,
				-INFINITY};
	for (int width : {200, 123, 14, 8, 7, 6, 1}) {
		bar.setFixedWidth(width);
		for (float level : levels) {
			// Long enough for any earlier level to fall away.
			fakeNow += 10 * kSecondNs;
			Deliver(bar, {level});
			const QImage shot = bar.grab().toImage();
			const int length = VolumeMeter::LitLength(level, width);
			QByteArray expected, painted;
			for (int x = 0; x < width; ++x) {
				expected += ExpectedColumn(x, length, width);
				painted += PaintedColumn(shot.pixel(x, 9));
			}
			EXPECT_EQ(painted, expected) << "width " << width << " level " << level;
		}
	}
}

} // namespace
