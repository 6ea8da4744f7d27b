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
	QSize size = stated;
	if (pixels.isValid() && !pixels.isEmpty()) {
		size = stated.scaled(pixels, mode);
		// A drawing scales up; a bitmap is not made larger than it is.
		const bool drawing = reader.format().startsWith("svg");
		if (mode == Qt::KeepAspectRatio && !drawing &&
		    (size.width() > stated.width() || size.height() > stated.height()))
			size = stated;
		size = size.expandedTo(QSize(1, 1));
	}
	// JPEG decodes straight to the smaller size, PNG row by row into it, SVG draws at it.
	reader.setScaledSize(size);
	result.image = reader.read();
	if (result.image.isNull())
		result.problem = reader.errorString();
	return result;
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
