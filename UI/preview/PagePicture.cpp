#include "PagePicture.h"

#include <QFileInfo>
#include <QImageReader>

#include <cmath>

PagePicture::PagePicture(QString file) : path(std::move(file)) {}

const QPixmap &PagePicture::At(const QSize &size, qreal ratio)
{
	const QSize pixels(int(std::lround(size.width() * ratio)),
			   int(std::lround(size.height() * ratio)));
	if (pixels == pictureSize && (!missing || !FileChangedSinceTried()))
		return picture;
	pictureSize = pixels;
	picture = QPixmap();
	// A page not downloaded yet is only looked up: no reader is made for it.
	const QFileInfo file(path);
	if (file.exists() && pixels.isValid() && !pixels.isEmpty()) {
		QImageReader reader(path);
		reader.setAutoTransform(true);
		// JPEG decodes straight to the smaller size.
		reader.setScaledSize(pixels);
		const QImage image = reader.read();
		if (!image.isNull())
			picture = QPixmap::fromImage(image);
	}
	picture.setDevicePixelRatio(ratio);
	missing = picture.isNull();
	if (missing) {
		triedModified = file.lastModified();
		triedSize = file.exists() ? file.size() : -1;
	}
	return picture;
}

bool PagePicture::FileChangedSinceTried() const
{
	const QFileInfo file(path);
	return file.exists() && (file.size() != triedSize || file.lastModified() != triedModified);
}
