#pragma once

#include <QDateTime>
#include <QPixmap>
#include <QSize>
#include <QString>

// The picture of one page thumbnail: the file decoded at the size it is drawn and kept. It
// is read again only when that size changes, or when the file could not be read and has
// come or changed since (a page still downloading shows once it is there; a broken one is
// not decoded on every paint). GUI thread.
class PagePicture
{
public:
	explicit PagePicture(QString path = QString());

	const QString &Path() const { return path; }
	// The picture for a rectangle of size (logical pixels) at the device pixel ratio; a null
	// pixmap while the file cannot be read.
	const QPixmap &At(const QSize &size, qreal ratio);

private:
	// Whether the file that could not be read has come or changed since.
	bool FileChangedSinceTried() const;

	QString path;
	QPixmap picture;
	QSize pictureSize;
	bool missing = false;
	// The file's time and size (-1: no file) when it could not be read.
	QDateTime triedModified;
	qint64 triedSize = -1;
};
