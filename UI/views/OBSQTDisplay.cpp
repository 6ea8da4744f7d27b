/*
 * Passes the widget's paint and resize events to its display host, which creates and sizes the
 * display, and repeats the host's creation signal with the widget as its argument.
 */
#include "OBSQTDisplay.h"

OBSQTDisplay::OBSQTDisplay(QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), host(this)
{
	connect(&host, &NativeDisplayHost::DisplayCreated, this,
		[this]() { emit DisplayCreated(this); });
}

OBSQTDisplay::~OBSQTDisplay()
{
	host.DestroyDisplay();
}

void OBSQTDisplay::CreateDisplay()
{
	host.CreateDisplay();
}

void OBSQTDisplay::paintEvent(QPaintEvent *event)
{
	CreateDisplay();
	QWidget::paintEvent(event);
}

void OBSQTDisplay::resizeEvent(QResizeEvent *event)
{
	QWidget::resizeEvent(event);
	CreateDisplay();
	host.ResizeDisplay();
	emit DisplayResized();
}
