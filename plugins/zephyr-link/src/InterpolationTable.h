#pragma once

#include <vector>

// Points (x, y) and the straight line through the two around a value, extended beyond the
// ends. A point whose x is there already is ignored.
class InterpolationTable
{
public:
	void AddPoint(double x, double y);
	// Fewer than two points give 0.
	double Lookup(double v) const;
	int Count() const { return int(xs.size()); }

private:
	std::vector<double> xs;
	std::vector<double> ys;
};

// The RTC bitrate for a picture: the kbps of its pixel count times the factor of its frame
// rate, raised to the requested bitrate when that is higher.
int RtcBitrate(int width, int height, int fps, int bitrate);
