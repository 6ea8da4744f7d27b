#pragma once

#include <QPoint>
#include <QWidget>

class QLabel;
class QPushButton;

// The title strip of every frameless dialog: the title, a close button that closes the
// owner, and dragging the owner by the strip.
class CustomTitle : public QWidget
{
	Q_OBJECT

public:
	explicit CustomTitle(QWidget *parent = nullptr);

	// Shows text and makes owner the window that the strip closes and drags. A text also
	// becomes the owner's window title (what the desktop's window lists show); an empty
	// one leaves the owner's title as it was.
	void SetTitle(QWidget *owner, const QString &text);
	void SetCloseButtonVisible(bool visible);

protected:
	void mousePressEvent(QMouseEvent *event) override;
	void mouseMoveEvent(QMouseEvent *event) override;
	void mouseReleaseEvent(QMouseEvent *event) override;
	void paintEvent(QPaintEvent *event) override;

private:
	QPushButton *closeBtn = nullptr;
	QLabel *titleLabel = nullptr;
	QPoint pressOffset;
	QWidget *owner = nullptr;
	bool pressed = false;
};
