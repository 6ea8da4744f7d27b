#include "PictureLoader.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <QRunnable>
#include <QThreadPool>

#include <util/base.h>

#include <atomic>

namespace
{

// Two readers: a page strip asks for several thumbnails at once, and one large picture
// keeps no other waiting long.
const int readerThreads = 2;

std::atomic<int> pendingReads{0};

} // namespace

QSize PictureLoader::StatedSize(const QString &path)
{
	if (!QFileInfo(path).isFile())
		return QSize();
	return QImageReader(path).size();
}

namespace
{

bool IsDrawing(QImageReader &reader)
{
	return reader.format().startsWith("svg");
}

// The size a picture of the stated size is read at for pixels.
QSize ReadSize(const QSize &stated, const QSize &pixels, Qt::AspectRatioMode mode, bool drawing)
{
	if (!pixels.isValid() || pixels.isEmpty())
		return stated;
	QSize size = stated.scaled(pixels, mode);
	// A drawing scales up; a bitmap is not made larger than it is.
	if (mode == Qt::KeepAspectRatio && !drawing &&
	    (size.width() > stated.width() || size.height() > stated.height()))
		size = stated;
	return size.expandedTo(QSize(1, 1));
}

// The picture decoded from the reader at pixels, its header having stated its size.
PictureLoader::Result Decode(QImageReader &reader, const QSize &stated, const QSize &pixels,
			     Qt::AspectRatioMode mode)
{
	PictureLoader::Result result;
	// JPEG decodes straight to the smaller size, PNG row by row into it, SVG draws at it.
	reader.setScaledSize(ReadSize(stated, pixels, mode, IsDrawing(reader)));
	result.image = reader.read();
	if (result.image.isNull())
		result.problem = reader.errorString();
	return result;
}

} // namespace

PictureLoader::Result PictureLoader::Read(const QString &path, const QSize &pixels,
					  Qt::AspectRatioMode mode)
{
	Result result;
	if (!QFileInfo(path).isFile()) {
		result.problem = QStringLiteral("no file");
		return result;
	}
	QImageReader reader(path);
	reader.setAutoTransform(true);
	const QSize stated = reader.size();
	if (!stated.isValid() || stated.isEmpty()) {
		result.problem = QStringLiteral("not a picture");
		return result;
	}
	if (!FitsLargestPicture(stated)) {
		result.problem = QStringLiteral("%1x%2 pixels, larger than %3 a side")
					 .arg(stated.width())
					 .arg(stated.height())
					 .arg(maxPictureSide);
		blog(LOG_WARNING, "[picture]: '%s' is not read: %s", path.toUtf8().constData(),
		     result.problem.toUtf8().constData());
		return result;
	}
	return Decode(reader, stated, pixels, mode);
}

bool PictureLoader::ReadSmall(const QString &path, const QSize &pixels, Result &result,
			      Qt::AspectRatioMode mode)
{
	QImageReader reader(path);
	reader.setAutoTransform(true);
	const QSize stated = reader.size();
	if (!stated.isValid() || stated.isEmpty() || stated.width() > smallPictureSide ||
	    stated.height() > smallPictureSide)
		return false;
	if (IsDrawing(reader)) {
		result = Decode(reader, stated, pixels, mode);
		return true;
	}
	// Whole, then scaled: a decoder's own scaling is slower at these few pixels.
	result.image = reader.read();
	if (result.image.isNull()) {
		result.problem = reader.errorString();
		return true;
	}
	const QSize size = ReadSize(stated, pixels, mode, false);
	if (size != stated)
		result.image = result.image.scaled(size, Qt::IgnoreAspectRatio,
						   Qt::SmoothTransformation);
	return true;
}

void PictureLoader::Load(const QString &path, const QSize &pixels, QObject *context,
			 std::function<void(const Result &)> done, Qt::AspectRatioMode mode)
{
	QPointer<QObject> receiver = context;
	++pendingReads;
	Pool()->start(QRunnable::create([path, pixels, mode, receiver, done] {
		Result result = receiver ? Read(path, pixels, mode) : Result();
		QMetaObject::invokeMethod(
		    qApp,
		    [receiver, done, result] {
			    --pendingReads;
			    if (receiver)
				    done(result);
		    },
		    Qt::QueuedConnection);
	}));
}

void PictureLoader::WaitForReads()
{
	Pool()->waitForDone();
}

int PictureLoader::Pending()
{
	return pendingReads.load();
}

QThreadPool *PictureLoader::Pool()
{
	// Goes with the application object; a later one gets a pool of its own.
	static QPointer<QThreadPool> pool;
	if (!pool) {
		pool = new QThreadPool(qApp);
		pool->setMaxThreadCount(readerThreads);
	}
	return pool;
}
