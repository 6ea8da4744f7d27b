#include "PagePicture.h"
#include "PictureLoader.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>

#include <cmath>

struct PagePicture::State {
	QString path;
	QPixmap picture;
	// The size the picture was read at, and the size being read now.
	QSize pictureSize;
	QSize readingSize;
	bool missing = false;
	// The file's time and size (-1: no file) when it could not be read.
	QDateTime triedModified;
	qint64 triedSize = -1;

	// Whether the file that could not be read has come or changed since.
	bool FileChangedSinceTried() const
	{
		const QFileInfo file(path);
		return file.exists() &&
		       (file.size() != triedSize || file.lastModified() != triedModified);
	}
	void NoteMissing()
	{
		const QFileInfo file(path);
		missing = true;
		triedModified = file.lastModified();
		triedSize = file.exists() ? file.size() : -1;
	}
	// The picture read at pixels.
	void Take(const QImage &image, const QSize &pixels, qreal ratio)
	{
		readingSize = QSize();
		pictureSize = pixels;
		picture = QPixmap::fromImage(image);
		picture.setDevicePixelRatio(ratio);
		missing = picture.isNull();
		if (missing)
			NoteMissing();
	}
};

PagePicture::PagePicture(QString file) : state(std::make_shared<State>())
{
	state->path = std::move(file);
}

const QString &PagePicture::Path() const
{
	return state->path;
}

const QPixmap &PagePicture::At(const QSize &size, qreal ratio, QWidget *shownIn)
{
	State &now = *state;
	const QSize pixels(int(std::lround(size.width() * ratio)),
			   int(std::lround(size.height() * ratio)));
	const bool current = pixels == now.pictureSize && (!now.missing || !now.FileChangedSinceTried());
	if (current || pixels == now.readingSize || !pixels.isValid() || pixels.isEmpty())
		return now.picture;
	// A page not downloaded yet is only looked up: nothing is read for it.
	if (!QFileInfo::exists(now.path)) {
		now.pictureSize = pixels;
		now.picture = QPixmap();
		now.NoteMissing();
		return now.picture;
	}
	// A thumbnail's few pixels are decoded at once, in the paint that asks for them.
	PictureLoader::Result small;
	if (PictureLoader::ReadSmall(now.path, pixels, small)) {
		now.Take(small.image, pixels, ratio);
		return now.picture;
	}
	now.readingSize = pixels;
	std::weak_ptr<State> weak = state;
	QPointer<QWidget> repaint = shownIn;
	PictureLoader::Load(now.path, pixels, shownIn ? static_cast<QObject *>(shownIn) : qApp,
			    [weak, pixels, ratio, repaint](const PictureLoader::Result &result) {
				    std::shared_ptr<State> read = weak.lock();
				    // Dropped, or asked for at another size since.
				    if (!read || read->readingSize != pixels)
					    return;
				    read->Take(result.image, pixels, ratio);
				    // A list's pages are drawn in its viewport.
				    if (auto *area = qobject_cast<QAbstractScrollArea *>(repaint.data()))
					    area->viewport()->update();
				    else if (repaint)
					    repaint->update();
			    });
	return now.picture;
}
