#pragma once

#include <QString>

#include <functional>
#include <vector>

class LocalService;
class QImage;

// What the class receives of the host in the local RTC room: the brightness grid of the
// last frame the program published (the mean luma of each of 16 x 9 cells, row by row),
// as the room's member reports it.
class PublishedGrid
{
public:
	static constexpr int columns = 16;
	static constexpr int rows = 9;

	// The grid of the first member of the room (c<channel>) that has published frames;
	// empty when none has.
	static PublishedGrid Read(const LocalService &service, const QString &room);
	// Reads until the grid passes the test, or the time is up; the last grid read.
	static PublishedGrid WaitFor(const LocalService &service, const QString &room,
				     const std::function<bool(const PublishedGrid &)> &test,
				     int timeoutMs = 15000);

	bool IsEmpty() const { return cells.empty(); }
	int Frames() const { return frames; }
	int At(int column, int row) const { return cells[size_t(row * columns + column)]; }
	// The rows as lines of numbers, for messages.
	QString Text() const;

	// Whether the cells of the row, from column first to column last, rise from dark to
	// light as a left-to-right black-to-white gradient does: at most low at first, at least
	// high at last, and no cell darker than the one before (beyond a little noise).
	bool Rises(int row, int first, int last, int low, int high) const;
	// The whole screen's gradient fitted to the whole picture, on the rows from firstRow
	// down (the rows above may show the program's own windows over the screen).
	bool ShowsWholeGradient(int firstRow = 3) const;
	// The mean difference to another grid over the cells of the columns and rows (bounds
	// included).
	double MeanDifference(const PublishedGrid &other, int firstColumn, int lastColumn,
			      int firstRow, int lastRow) const;

private:
	std::vector<int> cells;
	int frames = 0;
};

// A left-to-right black-to-white gradient of the size: the picture on a shared screen.
QImage GradientPicture(int width, int height);
