/*
 * Fetches from the local service the brightness grid of the published picture and judges it for
 * tests. Read turns a member's hex text into numbers, WaitFor repeats that until a test passes,
 * and the comparing methods work on the resulting cells. An empty grid means that nothing was
 * published; At does not check for it, so its callers must.
 */
#include "PublishedGrid.h"
#include "EventLoopWait.h"
#include "LocalService.h"

#include <QElapsedTimer>
#include <QImage>
#include <QJsonObject>
#include <QPainter>

#include <cmath>

PublishedGrid PublishedGrid::Read(const LocalService &service, const QString &room)
{
	PublishedGrid grid;
	// A key absent from the answer reads as an empty object, so an unexpected answer ends as an
	// empty grid.
	const QJsonObject members =
	    service.Admin("GET", "/admin/rtc/rooms/" + room).toObject()["members"].toObject();
	for (const QJsonValue &member : members) {
		const QJsonObject video =
		    member.toObject()["stats"].toObject()["video"].toObject();
		const QString luma = video["luma"].toString();
		// Two hex digits for each of 144 cells make 288 characters; any other length would let At
		// read out of range.
		if (video["frames"].toInt() <= 0 || luma.size() != 2 * columns * rows)
			continue;
		grid.frames = video["frames"].toInt();
		// "00ff80" gives 0, 255 and 128.
		for (int i = 0; i < columns * rows; ++i)
			grid.cells.push_back(luma.mid(2 * i, 2).toInt(nullptr, 16));
		break;
	}
	return grid;
}

PublishedGrid PublishedGrid::WaitFor(const LocalService &service, const QString &room,
				     const std::function<bool(const PublishedGrid &)> &test,
				     int timeoutMs)
{
	PublishedGrid grid;
	QElapsedTimer sinceRead;
	// The room is asked five times a second; the caller's events go on in between.
	ProcessEventsUntil(
	    [&] {
		    if (sinceRead.isValid() && sinceRead.elapsed() < 200)
			    return false;
		    sinceRead.start();
		    grid = Read(service, room);
		    // The test never sees an empty grid, so it may call At freely.
		    return !grid.IsEmpty() && test(grid);
	    },
	    timeoutMs);
	// After a timeout this grid may be empty or have failed the test; the caller has to check it.
	return grid;
}

QString PublishedGrid::Text() const
{
	if (cells.empty())
		return "(nothing published)";
	QString text;
	for (int row = 0; row < rows; ++row) {
		for (int column = 0; column < columns; ++column)
			text += QString("%1 ").arg(At(column, row), 3);
		text += '\n';
	}
	return text;
}

bool PublishedGrid::Rises(int row, int first, int last, int low, int high) const
{
	if (cells.empty() || At(first, row) > low || At(last, row) < high)
		return false;
	// Each cell is compared with its neighbour only: after 100, 96 still passes and 95 does not.
	for (int column = first + 1; column <= last; ++column)
		if (At(column, row) < At(column - 1, row) - 4)
			return false;
	return true;
}

bool PublishedGrid::ShowsWholeGradient(int firstRow) const
{
	// An even ramp from 0 to 255 averages about 8 in the first of 16 cells and 247 in the last,
	// well within 45 and 200.
	for (int row = firstRow; row < rows; ++row)
		if (!Rises(row, 0, columns - 1, 45, 200))
			return false;
	return true;
}

double PublishedGrid::MeanDifference(const PublishedGrid &other, int firstColumn,
				     int lastColumn, int firstRow, int lastRow) const
{
	// The largest difference two cells can have, so a missing grid never passes for a similar one.
	if (cells.empty() || other.cells.empty())
		return 255;
	double sum = 0;
	int count = 0;
	for (int row = firstRow; row <= lastRow; ++row)
		for (int column = firstColumn; column <= lastColumn; ++column, ++count)
			sum += std::abs(At(column, row) - other.At(column, row));
	return count ? sum / count : 0;
}

QImage GradientPicture(int width, int height)
{
	QImage picture(width, height, QImage::Format_RGB32);
	QPainter painter(&picture);
	QLinearGradient gradient(0, 0, width, 0);
	gradient.setColorAt(0, Qt::black);
	gradient.setColorAt(1, Qt::white);
	painter.fillRect(picture.rect(), gradient);
	return picture;
}
