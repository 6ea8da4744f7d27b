/*
 * Checks the functions that build the drop-down entries for size, bitrate, frame rate and preset,
 * and the choice of the entry to show. They work from plain values, so no engine, dialog or room
 * is needed. Input packs the conditions for a size list, and Texts and Values split the resulting
 * entries into what is shown and what is stored. The order of entries matters as much as their
 * content, because EntryIndex answers with a position.
 */
#include "VideoSettingsLists.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{

QStringList Texts(const ComboEntries &entries)
{
	QStringList texts;
	for (const ComboEntry &entry : entries)
		texts << entry.text;
	return texts;
}

QStringList Values(const ComboEntries &entries)
{
	QStringList values;
	for (const ComboEntry &entry : entries)
		values << entry.value;
	return values;
}

// Short marks stand in for the translated words, so the expected texts do not depend on a
// language. Mode 1 is the RTC one in these tests; rtcLimit has no effect in the others.
ResolutionListInput Input(int mode, bool portrait, int rtcLimit, QList<QSize> screens = {})
{
	ResolutionListInput input;
	input.outputMode = mode;
	input.portrait = portrait;
	input.rtcMaxResolution = rtcLimit;
	input.screens = screens;
	input.suggestion = "(S)";
	input.monitorSize = "(M)";
	return input;
}

} // namespace

TEST(VideoSettingsLists, LandscapeListsTheNineSizesThenTheScreen)
{
	// The limit of 360 cuts nothing in mode 0. An entry without a mark still ends in a space.
	const ComboEntries entries = ResolutionEntries(Input(0, false, 360, {{1920, 1080}}));
	EXPECT_EQ(Texts(entries), QStringList({"1920x1080(16:9) ", "1280x720(16:9) (S)",
					       "960x540(16:9) ", "854x480(16:9) ", "640x360(16:9) ",
					       "960x720(4:3) ", "720x540(4:3) ", "640x480(4:3) ",
					       "480x360(4:3) ", "1920x1080 (M)"}));
	EXPECT_EQ(Values(entries),
		  QStringList({"1920x1080", "1280x720", "960x540", "854x480", "640x360", "960x720",
			       "720x540", "640x480", "480x360", "1920x1080"}));
	// A stored size that a screen repeats selects the screen's entry, the last one.
	EXPECT_EQ(EntryIndex(entries, "1920x1080", "1280x720"), 9);
}

TEST(VideoSettingsLists, RtcModeKeepsToTheRoomsHeightAndListsNoScreens)
{
	const QList<QSize> screen = {{1920, 1080}};
	// The limit is compared with the height: 360 keeps 640x360 and 480x360, while 720 drops only
	// 1920x1080. The suggestion moves to 640x360 in this mode.
	EXPECT_EQ(Texts(ResolutionEntries(Input(1, false, 360, screen))),
		  QStringList({"640x360(16:9) (S)", "480x360(4:3) "}));
	const ComboEntries tall = ResolutionEntries(Input(1, false, 720, screen));
	EXPECT_EQ(Values(tall), QStringList({"1280x720", "960x540", "854x480", "640x360",
					     "960x720", "720x540", "640x480", "480x360"}));
	EXPECT_EQ(Texts(tall)[3], "640x360(16:9) (S)");
	// Below the smallest row nothing can be chosen.
	EXPECT_TRUE(ResolutionEntries(Input(1, false, 240, screen)).empty());
}

TEST(VideoSettingsLists, PortraitTurnsSidesAndAspectAndListsNoScreens)
{
	const ComboEntries entries = ResolutionEntries(Input(0, true, 360, {{1920, 1080}}));
	ASSERT_EQ(entries.size(), 9u);
	EXPECT_EQ(entries[0].text, "1080x1920(9:16) ");
	EXPECT_EQ(entries[0].value, "1080x1920");
	EXPECT_EQ(entries[1].text, "720x1280(9:16) (S)");
	EXPECT_EQ(entries[1].value, "720x1280");
	EXPECT_EQ(entries[8].text, "360x480(3:4) ");
	// The limit holds for the short side: 360x640 passes a limit of 360 although it is 640 high.
	EXPECT_EQ(Texts(ResolutionEntries(Input(1, true, 360, {})))[0], "360x640(9:16) (S)");
}

TEST(VideoSettingsLists, ScreensOverLimitOrRepeatedAreLeftOut)
{
	const ComboEntries entries = ResolutionEntries(
	    Input(2, false, 360, {{5120, 2880}, {1920, 1200}, {1920, 1200}, {4096, 2160}}));
	// Nine sizes and two screens: 5120x2880 is over 4096, the second 1920x1200 is a repeat, and
	// 4096x2160 is just within the limit.
	ASSERT_EQ(entries.size(), 11u);
	EXPECT_EQ(entries[9].text, "1920x1200 (M)");
	EXPECT_EQ(entries[10].value, "4096x2160");
}

TEST(VideoSettingsLists, BitratesRunFromThreeHundredToTheCappedLimit)
{
	const ComboEntries standard = BitrateEntries(1000, "(S)");
	EXPECT_EQ(Texts(standard),
		  QStringList({"300 kbps ", "400 kbps ", "500 kbps ", "600 kbps (S)", "700 kbps ",
			       "800 kbps ", "900 kbps ", "1000 kbps "}));
	// A limit between two steps rounds down, so 350 ends at 300; below 300 the list is empty.
	EXPECT_EQ(Values(BitrateEntries(350, "(S)")), QStringList({"300"}));
	EXPECT_TRUE(BitrateEntries(250, "(S)").empty());
	EXPECT_TRUE(BitrateEntries(0, "(S)").empty());
	// A limit of a billion (or a negative text, read as the largest number) stops at the
	// cap; so does one just above it.
	for (uint32_t limit : {1000000000u, UINT32_MAX, maxListedBitrate, maxListedBitrate + 50}) {
		// Without the cap, UINT32_MAX would make nearly 43 million entries.
		const ComboEntries huge = BitrateEntries(limit, "(S)");
		ASSERT_EQ(huge.size(), size_t((maxListedBitrate - 300) / 100 + 1)) << limit;
		EXPECT_EQ(huge.back().value, QString::number(maxListedBitrate)) << limit;
	}
}

TEST(VideoSettingsLists, FrameRatesAndPresets)
{
	EXPECT_EQ(Texts(FpsEntries("(S)")), QStringList({"5 fps", "10 fps", "15 fps (S)", "20 fps",
							 "25 fps", "30 fps"}));
	EXPECT_EQ(Values(FpsEntries("(S)")), QStringList({"5", "10", "15", "20", "25", "30"}));
	// The number is only for show; the encoder's preset name is what gets stored.
	EXPECT_EQ(Texts(PresetEntries("(S)")), QStringList({"1 (S)", "2 ", "3 ", "4 ", "5 "}));
	EXPECT_EQ(Values(PresetEntries("(S)")),
		  QStringList({"veryfast", "faster", "fast", "medium", "slow"}));
}

TEST(VideoSettingsLists, StoredValueThenDefaultThenFirst)
{
	const ComboEntries fps = FpsEntries("");
	EXPECT_EQ(EntryIndex(fps, "25", "15"), 4);
	// 60 is no entry: the default the engine runs at shows instead.
	EXPECT_EQ(EntryIndex(fps, "60", "15"), 2);
	// Neither 60 nor 61 is listed, so the first entry is taken.
	EXPECT_EQ(EntryIndex(fps, "60", "61"), 0);
	// Case counts: "Medium" does not match "medium", and the default veryfast at 0 is used.
	EXPECT_EQ(EntryIndex(PresetEntries(""), "Medium", "veryfast"), 0);
	// An empty list also answers 0, so the result alone does not prove that there is an entry.
	EXPECT_EQ(EntryIndex(ComboEntries(), "1", "2"), 0);
}
