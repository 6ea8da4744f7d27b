#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <functional>

class QThreadPool;

// Picture files from the disk and the service (page thumbnails, module icons, the share
// tip's QR code) read off the GUI thread at the size they are shown. A picture is judged
// by the size its header states before any of it is decoded: one larger than the engine's
// largest texture on a side is refused, as the engine refuses it; the rest is decoded
// straight to the size asked for where the format allows (JPEG, PNG, SVG), so memory
// stays bounded whatever the file holds.
class PictureLoader : public QObject
{
	Q_OBJECT

public:
	// The largest picture side read: the engine's largest texture, 8192 pixels.
	static constexpr int maxPictureSide = 8192;

	// What a read gave: the picture (null when there is none) and, for none, why.
	struct Result {
		QImage image;
		QString problem;
	};

	// Any thread: the size the picture's header states, nothing of it decoded; invalid
	// when the file is missing or no picture the readers know.
	static QSize StatedSize(const QString &path);
	static bool FitsLargestPicture(const QSize &size)
	{
		return size.width() <= maxPictureSide && size.height() <= maxPictureSide;
	}

	// Any thread, at once: the picture at path decoded to pixels (its aspect kept inside
	// them with Qt::KeepAspectRatio, a bitmap then never larger than it is), or null with
	// the reason: missing, no picture, or larger than maxPictureSide on a side (then
	// nothing of it is decoded).
	static Result Read(const QString &path, const QSize &pixels,
			   Qt::AspectRatioMode mode = Qt::IgnoreAspectRatio);

	// Any thread, at once, for a picture whose header states at most smallPictureSide
	// pixels a side (a page's thumbnail from the service decodes in less time than handing
	// it to a worker and back takes): as Read, true. False, with nothing decoded, for a
	// larger picture or a file that is none.
	static constexpr int smallPictureSide = 256;
	static bool ReadSmall(const QString &path, const QSize &pixels, Result &result,
			      Qt::AspectRatioMode mode = Qt::IgnoreAspectRatio);

	// GUI thread: reads the picture on a worker thread and hands the result to done on
	// the GUI thread, unless context is gone by then.
	static void Load(const QString &path, const QSize &pixels, QObject *context,
			 std::function<void(const Result &)> done,
			 Qt::AspectRatioMode mode = Qt::IgnoreAspectRatio);

	// Until every read asked for so far has ended (tests, shutdown).
	static void WaitForReads();
	// Reads asked for whose results have not been handed over yet.
	static int Pending();

private:
	static QThreadPool *Pool();
};
