#pragma once

#include <QDateTime>
#include <QPixmap>
#include <QString>
#include <QWidget>

class QLabel;

// One page of a document or white board in a page list: the page's picture (a white page
// for an empty path) with a number label at its bottom right. The picture is decoded once,
// at the size it is drawn, and kept; it is read again only when that size changes, or when
// the file could not be read and has come or changed since (a page still downloading shows
// once it is there; a broken one is not decoded on every paint). GUI thread.
class previewItemWidget : public QWidget
{
	Q_OBJECT

public:
	explicit previewItemWidget(QString imagePath);
	~previewItemWidget() override;

	const QString &ImagePath() const { return imagePath; }
	// Shows the row's 1-based position; the label is laid out only when it changes.
	void SetNumber(int number);
	QLabel *NumberLabel() const { return indexLabel; }

protected:
	void paintEvent(QPaintEvent *event) override;

private:
	// The rectangle the picture fills: the widget less 4 pixels on every side.
	QRect PictureRect() const;
	// The picture at the rectangle's device-pixel size, decoded when not yet cached.
	const QPixmap &Picture(const QRect &rect);
	// Whether the file that could not be read has come or changed since.
	bool FileChangedSinceTried() const;

	const QString imagePath;
	QLabel *indexLabel = nullptr;
	QPixmap picture;
	QSize pictureSize;
	bool pictureMissing = false;
	// The file's time and size (-1: no file) when it could not be read.
	QDateTime triedModified;
	qint64 triedSize = -1;
};
