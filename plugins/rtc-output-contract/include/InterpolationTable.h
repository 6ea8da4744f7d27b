#pragma once

#include <initializer_list>
#include <utility>
#include <vector>

// Points (x, y) and the straight line through the two around a value, extended beyond the
// ends. A point whose x is there already is ignored.
class InterpolationTable
{
public:
	InterpolationTable() = default;
	InterpolationTable(std::initializer_list<std::pair<double, double>> points);
	void AddPoint(double x, double y);
	// Fewer than two points give 0.
	double Lookup(double v) const;
	int Count() const { return int(xs.size()); }

private:
	std::vector<double> xs;
	std::vector<double> ys;
};

// Frame rate to bitrate factor, the same for every vendor.
const InterpolationTable &RtcFpsTable();
// The RTC bitrate for a picture: the kbps of its pixel count (the vendor's table) times the
// factor of its frame rate, raised to the requested bitrate when that is higher.
int RtcBitrate(const InterpolationTable &pixelTable, int width, int height, int fps, int bitrate);
