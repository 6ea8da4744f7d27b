/*
 * Raises a bitrate to suit a picture's size and frame rate, along straight lines between table
 * points. AddPoint keeps xs and ys in step, Lookup finds the neighbours of a value, and RtcBitrate
 * multiplies the caller's pixel table by the frame rate table.
 */
#include "InterpolationTable.h"

void InterpolationTable::AddPoint(double x, double y)
{
	// The first y given for an x stays; two equal xs could make Lookup divide by zero.
	for (double known : xs)
		if (known == x)
			return;
	xs.push_back(x);
	ys.push_back(y);
}

double InterpolationTable::Lookup(double v) const
{
	const int count = Count();
	if (count < 2)
		return 0;
	int lower = -1, upper = -1;
	for (int i = 0; i < count; ++i) {
		if (xs[i] <= v && (lower < 0 || xs[i] > xs[lower]))
			lower = i;
		if (xs[i] > v && (upper < 0 || xs[i] < xs[upper]))
			upper = i;
	}
	if (lower < 0) {
		// Below the first point: the line through the two lowest points.
		for (int i = 0; i < count && lower < 0; ++i)
			if (xs[i] > xs[upper])
				lower = i;
	} else if (upper < 0) {
		// Above the last point: the line through the two highest points.
		for (int i = 0; i < count; ++i)
			if (xs[i] < xs[lower] && (upper < 0 || xs[i] > xs[upper]))
				upper = i;
	}
	if (lower < 0 || upper < 0)
		return 0;
	// For 12 in the frame rate table, between (10, 0.8) and (15, 1.0), this is -0.12 + 1.0 = 0.88.
	return (ys[lower] - ys[upper]) * (v - xs[upper]) / (xs[lower] - xs[upper]) + ys[upper];
}

InterpolationTable::InterpolationTable(std::initializer_list<std::pair<double, double>> points)
{
	for (const auto &point : points)
		AddPoint(point.first, point.second);
}

const InterpolationTable &RtcFpsTable()
{
	static const InterpolationTable table{{0, 0},    {5, 0.5},  {10, 0.8}, {15, 1.0},
					      {20, 1.2}, {25, 1.4}, {30, 1.5}};
	return table;
}

int RtcBitrate(const InterpolationTable &pixelTable, int width, int height, int fps, int bitrate)
{
	int rtc = int(pixelTable.Lookup(double(width) * height) * RtcFpsTable().Lookup(fps));
	if (unsigned(rtc) < unsigned(bitrate))
		rtc = bitrate;
	return rtc;
}
