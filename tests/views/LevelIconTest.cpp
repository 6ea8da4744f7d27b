/*
 * Checks how dB levels and mute states turn into meter icons, and which mouse buttons a slider's
 * style lets set its value directly. The step tests call the static LevelIcon functions, while the
 * drawing tests grab a widget as an image and count pixels of one colour, so they don't depend on
 * the exact artwork. The microphone button reads its time from the fake clock, set before any peak
 * is delivered.
 */
#include "InputVolumeButton.h"
#include "MeterTestSupport.h"
#include "RemoteRtcVolume.h"
#include "SliderAbsoluteSetStyle.h"
#include "VolumeLevelControl.h"

#include <QImage>
#include <QSlider>

#include <gtest/gtest.h>

#include <cmath>

namespace
{

TEST(LevelIconTest, MicrophoneButtonSteps)
{
	// The bounds differ: -50 still gives 0 and -49.9 gives 1, but -30 already belongs to step 2,
	// with -30.01 left in step 1.
	const std::pair<float, int> cases[] = {
	    {VolumeMeter::kClearedLevel, 0},
	    {-60.0f, 0},
	    {-50.0f, 0},
	    {-49.9f, 1},
	    {-30.01f, 1},
	    {-30.0f, 2},
	    {-20.0f, 3},
	    {-9.0f, 4},
	    {-0.51f, 4},
	    {-0.5f, 5},
	    {0.0f, 5},
	    {4.0f, 5},
	    {-INFINITY, 0},
	};
	for (const auto &c : cases)
		EXPECT_EQ(InputVolumeButton::LevelIcon(c.first), c.second) << c.first << " dB";
}

TEST(LevelIconTest, TileLevelSteps)
{
	const std::pair<float, int> cases[] = {
	    {VolumeMeter::kClearedLevel, 0},
	    {-50.0f, 0},
	    {-49.0f, 1},
	    {-40.0f, 2},
	    {-30.0f, 3},
	    {-20.0f, 4},
	    {-16.0f, 5},
	    {-9.0f, 6},
	    {-5.0f, 7},
	    {-0.5f, 8},
	    {-0.6f, 7},
	    {0.0f, 8},
	    {6.0f, 8},
	};
	for (const auto &c : cases)
		EXPECT_EQ(VolumeLevelControl::LevelIcon(c.first), c.second) << c.first << " dB";
}

int CountPixels(const QImage &image, bool (*match)(QRgb))
{
	int count = 0;
	for (int y = 0; y < image.height(); ++y)
		for (int x = 0; x < image.width(); ++x)
			count += match(image.pixel(x, y)) ? 1 : 0;
	return count;
}

bool IsLevelGreen(QRgb p)
{
	// The limits on red and blue keep out white and light grey, whose green is high too.
	return qGreen(p) > 150 && qRed(p) < 120 && qBlue(p) < 150;
}

bool IsMuteRed(QRgb p)
{
	return qRed(p) > 180 && qGreen(p) < 120 && qBlue(p) < 120;
}

// Without a source the button is unmuted and its level cleared; the icons it draws are
// told apart by their colours: green for the level fill, red for the muted microphone.
TEST(LevelIconTest, MicrophoneButtonDrawsMuteOrLevel)
{
	fakeNow = 100 * kSecondNs;
	InputVolumeButton button(nullptr);
	button.SetClock(FakeClock);
	button.SetRoundBackground(true);
	button.setFixedSize(38, 38);

	EXPECT_EQ(CountPixels(button.grab().toImage(), IsLevelGreen), 0);
	Deliver(button, {0.0f});
	// Kept as the yardstick: -25 dB must later draw some green, but less than this.
	const int full = CountPixels(button.grab().toImage(), IsLevelGreen);
	EXPECT_GT(full, 20);
	fakeNow += 10 * kSecondNs;
	Deliver(button, {-25.0f});
	const int low = CountPixels(button.grab().toImage(), IsLevelGreen);
	EXPECT_GT(low, 0);
	EXPECT_LT(low, full);

	EXPECT_EQ(CountPixels(button.grab().toImage(), IsMuteRed), 0);
	button.OnVolumeMuted(true);
	const QImage muted = button.grab().toImage();
	EXPECT_GT(CountPixels(muted, IsMuteRed), 20);
	// Muting hides the level fill, although the last peak delivered was -25 dB.
	EXPECT_EQ(CountPixels(muted, IsLevelGreen), 0);
}

TEST(LevelIconTest, RemoteLevelStaysWithinTheIcons)
{
	RemoteRtcVolume volume;
	volume.resize(20, 20);
	// Levels are held to 0 to 9, so 10 and 1000 read back as 9 and -1 as 0.
	const std::pair<int, int> cases[] = {{0, 0}, {5, 5}, {9, 9}, {10, 9}, {1000, 9}, {-1, 0}};
	for (const auto &c : cases) {
		volume.SetLevel(c.first);
		EXPECT_EQ(volume.GetLevel(), c.second);
	}
	volume.SetLevel(9);
	EXPECT_GT(CountPixels(volume.grab().toImage(), IsLevelGreen), 10);
	volume.OnVolumeMuted(true);
	EXPECT_GT(CountPixels(volume.grab().toImage(), IsMuteRed), 10);
	EXPECT_EQ(CountPixels(volume.grab().toImage(), IsLevelGreen), 0);
}

TEST(SliderStyleTest, LeftAndMiddleClicksSetTheValueAtOnce)
{
	QSlider slider(Qt::Horizontal);
	// The slider has no parent, so the condition picks the slider itself.
	SliderAbsoluteSetStyle::Apply(slider.parentWidget() ? nullptr : &slider);
	EXPECT_EQ(slider.style()->styleHint(QStyle::SH_Slider_AbsoluteSetButtons),
		  int(Qt::LeftButton | Qt::MiddleButton));
}

} // namespace
