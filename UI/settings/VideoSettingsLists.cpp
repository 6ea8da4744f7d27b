/*
 * Turns limits, screen sizes and translated words into the entries of the video settings' combo
 * boxes, and finds the entry to select. Nothing here touches widgets or stored settings: the
 * caller passes in what the lists depend on and keeps the result. Values are compared as text, so
 * a stored value must be formatted just as the list formats it.
 */
#include "VideoSettingsLists.h"

namespace
{

// A size in landscape; the width is derived by WidthOf.
struct ResolutionRow {
	uint32_t height;
	uint32_t aspectWidth;
	uint32_t aspectHeight;
};

const ResolutionRow resolutionRows[] = {
    {1080, 16, 9}, {720, 16, 9}, {540, 16, 9}, {480, 16, 9}, {360, 16, 9},
    {720, 4, 3},   {540, 4, 3},  {480, 4, 3},  {360, 4, 3},
};

const int fpsValues[] = {5, 10, 15, 20, 25, 30};
const int suggestedFps = 15;
const uint32_t lowestBitrate = 300;
const uint32_t bitrateStep = 100;
// Must be one of the listed steps to be marked: 600 is 300 plus three steps of 100.
const uint32_t suggestedBitrate = 600;
// The position gives the level shown, the name is the value stored: "veryfast" is level 1, "slow"
// level 5.
const char *const presets[] = {"veryfast", "faster", "fast", "medium", "slow"};
const int largestScreenSide = 4096;

// Height times the aspect, truncated, then raised to an even number.
uint32_t WidthOf(const ResolutionRow &row)
{
	// Multiplied before dividing to keep precision: 480 * 16 / 9 gives 853, which becomes 854; 540
	// gives 960, already even.
	uint32_t width = row.height * row.aspectWidth / row.aspectHeight;
	return width + (width & 1);
}

} // namespace

QString MakeSizeText(uint64_t width, uint64_t height)
{
	return QString("%1x%2").arg(width).arg(height);
}

ComboEntries ResolutionEntries(const ResolutionListInput &input)
{
	const bool rtc = input.outputMode == 1;
	const uint32_t suggestedHeight = rtc ? 360 : 720;
	const uint32_t suggestedWidth = suggestedHeight * 16 / 9;

	ComboEntries entries;
	for (const ResolutionRow &row : resolutionRows) {
		// Compared as signed 64-bit numbers, so a negative limit drops every row instead of
		// wrapping to a huge one. A limit of 480 leaves four rows: 480 and 360 in both aspects.
		if (rtc && int64_t(row.height) > int64_t(input.rtcMaxResolution))
			continue;
		const uint32_t width = WidthOf(row);
		// The width tells the aspects apart: at height 720 the 16:9 row is 1280 wide and the 4:3
		// row 960. The test uses landscape sides, so portrait marks 720x1280.
		const bool suggested = width == suggestedWidth && row.height == suggestedHeight;
		const QString mark = suggested ? input.suggestion : QString();
		if (input.portrait)
			entries.push_back({QString("%1x%2(%3:%4) %5")
					       .arg(row.height)
					       .arg(width)
					       .arg(row.aspectHeight)
					       .arg(row.aspectWidth)
					       .arg(mark),
					   MakeSizeText(row.height, width)});
		else
			entries.push_back({QString("%1x%2(%3:%4) %5")
					       .arg(width)
					       .arg(row.height)
					       .arg(row.aspectWidth)
					       .arg(row.aspectHeight)
					       .arg(mark),
					   MakeSizeText(width, row.height)});
	}
	if (rtc || input.portrait)
		return entries;

	// Holds screens only, so a 1920x1080 screen is listed as well as the table's 1920x1080, and
	// EntryIndex then picks the screen's entry, the later one.
	QList<QString> seen;
	for (const QSize &screen : input.screens) {
		if (screen.width() > largestScreenSide || screen.height() > largestScreenSide)
			continue;
		const QString size = MakeSizeText(screen.width(), screen.height());
		if (seen.contains(size))
			continue;
		seen.append(size);
		entries.push_back({size + " " + input.monitorSize, size});
	}
	return entries;
}

ComboEntries FpsEntries(const QString &suggestion)
{
	ComboEntries entries;
	for (int fps : fpsValues) {
		QString text = QString("%1 fps").arg(fps);
		if (fps == suggestedFps)
			text += " " + suggestion;
		entries.push_back({text, QString::number(fps)});
	}
	return entries;
}

ComboEntries BitrateEntries(uint32_t limit, const QString &suggestion)
{
	ComboEntries entries;
	// The cap also keeps the loop's counter from overflowing. A limit of 1050 lists 300 to 1000,
	// eight entries; 25000 stops at 20000.
	const uint32_t highest = limit < maxListedBitrate ? limit : maxListedBitrate;
	for (uint32_t kbps = lowestBitrate; kbps <= highest; kbps += bitrateStep)
		entries.push_back({QString("%1 kbps %2")
				       .arg(kbps)
				       .arg(kbps == suggestedBitrate ? suggestion : QString()),
				   QString::number(kbps)});
	return entries;
}

ComboEntries PresetEntries(const QString &suggestion)
{
	ComboEntries entries;
	int level = 1;
	for (const char *preset : presets) {
		QString text = QString("%1 ").arg(level);
		if (level == 1)
			text += suggestion;
		entries.push_back({text, QString::fromLatin1(preset)});
		++level;
	}
	return entries;
}

int EntryIndex(const ComboEntries &entries, const QString &stored, const QString &fallback)
{
	// The whole list is searched for the stored value before the fallback is tried. In the frame
	// rate list a stored 7 with a fallback of 15 gives index 2.
	for (const QString &value : {stored, fallback}) {
		for (int i = int(entries.size()) - 1; i >= 0; --i) {
			if (entries[size_t(i)].value == value)
				return i;
		}
	}
	// Also returned for an empty list, where 0 is no valid index.
	return 0;
}
