#pragma once

#include "PagePicture.h"

#include <QString>
#include <QWidget>

class QLabel;

// One page of a document or white board in a page list: the page's picture (a white page
// for an empty path, see PagePicture) with a number label at its bottom right. GUI thread.
class previewItemWidget : public QWidget
{
	Q_OBJECT

public:
	explicit previewItemWidget(QString imagePath);
	~previewItemWidget() override;

	const QString &ImagePath() const { return picture.Path(); }
	// Shows the row's 1-based position; the label is laid out only when it changes.
	void SetNumber(int number);
	QLabel *NumberLabel() const { return indexLabel; }

protected:
	void paintEvent(QPaintEvent *event) override;

private:
	// The rectangle the picture fills: the widget less 4 pixels on every side.
	QRect PictureRect() const;

	QLabel *indexLabel = nullptr;
	PagePicture picture;
};
