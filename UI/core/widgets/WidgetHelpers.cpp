#include "WidgetHelpers.h"

#include <QComboBox>
#include <QLayout>
#include <QListWidget>
#include <QBitmap>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <QWidget>
#include <QWindow>

QSize GetWidgetPixelSize(const QWidget *widget)
{
	// The fractional ratio: at 1.5 a widget 101 wide covers 152 device pixels, and a
	// display sized by the whole-number ratio would draw into two thirds of its window.
	const double ratio = widget->devicePixelRatioF();
	auto round = [](double value) { return int(value + 0.5); };
	return QSize(round(double(widget->width()) * ratio),
		     round(double(widget->height()) * ratio));
}

void RemoveLayoutWidgets(QLayout *layout)
{
	while (QLayoutItem *item = layout->takeAt(0)) {
		if (QWidget *widget = item->widget()) {
			layout->removeWidget(widget);
			delete widget;
		}
		delete item;
	}
}

void ClearLayoutWidgets(QLayout *layout)
{
	while (QLayoutItem *item = layout->takeAt(0)) {
		if (QWidget *widget = item->widget())
			layout->removeWidget(widget);
		delete item;
	}
}

void DeleteLayoutWidget(QLayout *layout, QWidget *widget)
{
	int index = widget ? layout->indexOf(widget) : -1;
	if (index < 0)
		return;
	QLayoutItem *item = layout->takeAt(index);
	widget->setParent(nullptr);
	delete item;
	delete widget;
}

void ClearListWidget(QListWidget *list)
{
	list->setCurrentItem(nullptr);
	list->clearSelection();
	for (int row = 0; row < list->count(); row++) {
		QListWidgetItem *item = list->item(row);
		if (QWidget *widget = list->itemWidget(item)) {
			list->removeItemWidget(item);
			delete widget;
		}
	}
	list->clear();
}

void DeleteListItem(QListWidget *list, QListWidgetItem *item)
{
	if (!item)
		return;
	if (QWidget *widget = list->itemWidget(item)) {
		list->removeItemWidget(item);
		delete widget;
	}
	delete item;
}

QListWidgetItem *TakeListItem(QListWidget *list, int row)
{
	QListWidgetItem *item = list->item(row);
	if (!item)
		return nullptr;
	if (QWidget *widget = list->itemWidget(item)) {
		list->removeItemWidget(item);
		delete widget;
	}
	return list->takeItem(row);
}

void PaintStyleSheetBackground(QWidget *widget)
{
	QStyleOption option;
	option.initFrom(widget);
	QPainter painter(widget);
	widget->style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, widget);
}

void SetRoundedWindowShape(QWidget *window, double radius)
{
	QPixmap shape(window->size());
	shape.fill(Qt::black);
	QPainter painter(&shape);
	painter.setRenderHint(QPainter::Antialiasing);
	QPainterPath path;
	path.addRoundedRect(QRectF(shape.rect()), radius, radius);
	painter.fillPath(path, Qt::white);
	painter.end();
	window->setMask(shape.createMaskFromColor(Qt::white, Qt::MaskOutColor));
}

QString PlainToolTip(const QString &text)
{
	if (!Qt::mightBeRichText(text))
		return text;
	// As markup, the escaped text reads as typed; "pre" keeps its spaces and lines.
	return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() +
	       QStringLiteral("</p>");
}

QString PlainButtonText(QString text)
{
	return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

void RepolishWidget(QWidget *widget)
{
	widget->style()->unpolish(widget);
	widget->style()->polish(widget);
}

QObject *GetTopLevelParent(QObject *object)
{
	while (object && object->parent())
		object = object->parent();
	return object;
}

QComboBox *CreateListViewComboBox(QWidget *parent, const QString &objectName)
{
	auto *combo = new QComboBox(parent);
	if (!objectName.isEmpty())
		combo->setObjectName(objectName);
	MakeListViewComboBox(combo);
	return combo;
}

void MakeListViewComboBox(QComboBox *combo)
{
	auto *list = new QListWidget();
	combo->setModel(list->model());
	combo->setView(list);
}

void AttachListViewToComboBox(QComboBox *combo)
{
	auto *list = new QListWidget();
	list->setAttribute(Qt::WA_MacShowFocusRect, false);
	combo->setModel(list->model());
	combo->setView(list);
}

bool TryStartSystemMove(QWidget *window)
{
	QWindow *handle = window ? window->windowHandle() : nullptr;
	return handle && handle->startSystemMove();
}

bool TryStartSystemResize(QWidget *window, Qt::Edges edges)
{
	QWindow *handle = window ? window->windowHandle() : nullptr;
	return handle && handle->startSystemResize(edges);
}

void SetAlwaysOnTop(QWidget *window, bool enable)
{
	if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == enable)
		return;
	bool visible = window->isVisible();
	bool noActivation = window->testAttribute(Qt::WA_ShowWithoutActivating);
	// Changing a window flag hides the window; it comes back where it was, unactivated.
	window->setWindowFlag(Qt::WindowStaysOnTopHint, enable);
	// On X11 Qt makes the window's X window anew when it next shows it, after its
	// children, whose X windows go with the old one while Qt goes on using them (a native
	// child that libobs draws into is left drawing into nothing). Taken down now, children
	// first, the window and its native children are made anew in order when it shows.
	if (QWindow *handle = window->windowHandle())
		handle->destroy();
	if (visible) {
		window->setAttribute(Qt::WA_ShowWithoutActivating, true);
		window->show();
		window->setAttribute(Qt::WA_ShowWithoutActivating, noActivation);
	}
}

bool IsAlwaysOnTop(const QWidget *window)
{
	return window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}
