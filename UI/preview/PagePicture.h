#pragma once

#include <QDateTime>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <memory>

class QWidget;

// The picture of one page thumbnail: the file decoded at the size it is drawn and kept.
// A small picture (a thumbnail as the service makes them) is decoded at once in the paint
// that first asks for it; a larger one is read off the GUI thread (PictureLoader), at that
// size. Either is read again only when
// the size changes, or when the file could not be read and has come or changed since (a
// page still downloading shows once it is there; a broken one is not decoded on every
// paint). A picture larger than the largest texture is not read at all. Copies share one
// picture. GUI thread.
class PagePicture
{
public:
	explicit PagePicture(QString path = QString());

	const QString &Path() const;
	// The picture for a rectangle of size (logical pixels) at the device pixel ratio: a
	// small one at once; a larger one null until it has been read (shownIn is repainted
	// then; until then an earlier size may stand in); null while the file cannot be read.
	const QPixmap &At(const QSize &size, qreal ratio, QWidget *shownIn);

private:
	struct State;
	std::shared_ptr<State> state;
};
