#pragma once

#include <QLabel>
#include <QPaintEngine>
#include <QVBoxLayout>
#include <QWidget>

// A remote user's tile as a room window has it: a caption over a native surface that the
// RTC SDK draws into. Qt paints nothing on the surface.
class RemoteTile : public QWidget
{
public:
	class Surface : public QWidget
	{
	public:
		explicit Surface(QWidget *parent) : QWidget(parent)
		{
			setAttribute(Qt::WA_NativeWindow);
			setAttribute(Qt::WA_DontCreateNativeAncestors);
			setAttribute(Qt::WA_PaintOnScreen);
			setAttribute(Qt::WA_NoSystemBackground);
			setAttribute(Qt::WA_OpaquePaintEvent);
		}
		QPaintEngine *paintEngine() const override { return nullptr; }
	};

	explicit RemoteTile(const QString &userId)
	{
		setWindowFlags(Qt::FramelessWindowHint);
		setStyleSheet("RemoteTile, QWidget#tile { background: #1b1c21; }"
			      "QLabel { color: #e6e6ea; font: 600 13px 'DejaVu Sans';"
			      " padding: 6px 10px; background: #26272e; }");
		setObjectName("tile");
		auto *layout = new QVBoxLayout(this);
		layout->setContentsMargins(0, 0, 0, 0);
		layout->setSpacing(0);
		caption = new QLabel(QStringLiteral("Remote guest · %1").arg(userId), this);
		surface = new Surface(this);
		layout->addWidget(caption);
		layout->addWidget(surface, 1);
		resize(480, 300);
	}

	QLabel *caption;
	Surface *surface;
};

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <set>

// Distinct colours in a picture, counted on a coarse grid.
inline size_t Colours(const QImage &image)
{
	std::set<QRgb> seen;
	for (int y = 0; y < image.height(); y += 4)
		for (int x = 0; x < image.width(); x += 4)
			seen.insert(image.pixel(x, y));
	return seen.size();
}

// What the X server shows where the widget is, with its window raised over any other.
inline QImage Grab(QWidget *widget)
{
	widget->window()->raise();
	QCoreApplication::processEvents();
	QPoint origin = widget->mapToGlobal(QPoint(0, 0));
	return widget->screen()
	    ->grabWindow(0, origin.x(), origin.y(), widget->width(), widget->height())
	    .toImage();
}
