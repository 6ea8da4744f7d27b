#pragma once

#include <QList>
#include <QSize>
#include <QString>

#include <cstdint>
#include <vector>

// One entry of a settings combo box: the text it shows and the value it stands for. A
// combo's items are index-aligned with its list of entries and carry no data of their own.
struct ComboEntry {
	QString text;
	QString value;
};
using ComboEntries = std::vector<ComboEntry>;

// Two sizes in decimal joined by a lower-case x: 1280 and 720 give "1280x720".
QString MakeSizeText(uint64_t width, uint64_t height);

// The highest bitrate a room's limit can offer, so an absurd "maxRate" cannot flood the
// list with entries.
const uint32_t maxListedBitrate = 20000;

// What the resolution list depends on.
struct ResolutionListInput {
	int outputMode = 0;
	bool portrait = false;
	// The tallest picture of RTC mode.
	int rtcMaxResolution = 360;
	// The screens' sizes in device pixels, in the application's order.
	QList<QSize> screens;
	QString suggestion;
	QString monitorSize;
};

// The nine sizes in their order (16:9 and then 4:3, tallest first), without those taller
// than the RTC limit in RTC mode, one marked with the suggestion (640x360 in RTC mode,
// 1280x720 otherwise); in portrait the sides and aspect are turned. After them, outside RTC
// mode and only in landscape, each screen up to 4096 a side once.
ComboEntries ResolutionEntries(const ResolutionListInput &input);
// 5 to 30 frames per second, 15 suggested.
ComboEntries FpsEntries(const QString &suggestion);
// 300 kbps and up in steps of 100 to the room's limit (at most maxListedBitrate), 600
// suggested; empty for a limit below 300.
ComboEntries BitrateEntries(uint32_t limit, const QString &suggestion);
// The encoder presets from the fastest (suggested) to the slowest, shown as levels 1 to 5.
ComboEntries PresetEntries(const QString &suggestion);

// The index to select for a stored value: the last entry of that value; else the last
// entry of the default value (what the engine uses when the stored one is missing or of no
// use); else 0.
int EntryIndex(const ComboEntries &entries, const QString &stored, const QString &fallback);
