/*
 * Lets a layout place a widget that stays a child of a distant ancestor, translating between the
 * layout's coordinates and that ancestor's. Stage swaps a layout's first item for such an item,
 * and Exchange later trades the first widgets of two layouts by building new items around them.
 * From then on setGeometry maps each rectangle outward and geometry maps it back, while Replace
 * repeats the last one. A widget may be destroyed before its item, so the overrides check the
 * guarded pointer.
 */
#include "StageWidgetItem.h"

#include <QBoxLayout>
#include <QWidget>

namespace
{

bool OnStage(QWidget *area, QWidget *stage)
{
	return area && stage && (area == stage || stage->isAncestorOf(area));
}

} // namespace

StageWidgetItem *StageWidgetItem::FirstStaged(QBoxLayout *layout)
{
	return layout && layout->count() ? dynamic_cast<StageWidgetItem *>(layout->itemAt(0))
					 : nullptr;
}

StageWidgetItem::StageWidgetItem(QWidget *widget, QWidget *area)
    : QWidgetItem(widget), guard(widget), area(area)
{
}

QWidget *StageWidgetItem::widget()
{
	return guard;
}

bool StageWidgetItem::isEmpty() const
{
	// The base item keeps a raw pointer, so once the widget is destroyed the guard must answer
	// first; reporting empty makes the layout skip the item.
	return !guard || QWidgetItem::isEmpty();
}

QSizePolicy::ControlTypes StageWidgetItem::controlTypes() const
{
	return guard ? QWidgetItem::controlTypes() : QSizePolicy::DefaultType;
}

QSize StageWidgetItem::sizeHint() const
{
	return fixedSize.isEmpty() ? QWidgetItem::sizeHint() : fixedSize;
}

QSize StageWidgetItem::minimumSize() const
{
	return fixedSize.isEmpty() ? QWidgetItem::minimumSize() : fixedSize;
}

QSize StageWidgetItem::maximumSize() const
{
	return fixedSize.isEmpty() ? QWidgetItem::maximumSize() : fixedSize;
}

Qt::Orientations StageWidgetItem::expandingDirections() const
{
	return fixedSize.isEmpty() ? QWidgetItem::expandingDirections() : Qt::Orientations();
}

bool StageWidgetItem::hasHeightForWidth() const
{
	return fixedSize.isEmpty() && QWidgetItem::hasHeightForWidth();
}

void StageWidgetItem::setGeometry(const QRect &rect)
{
	// Kept in the area's coordinates, unmapped, so that Replace can map it again after the area
	// has moved.
	lastRect = rect;
	if (!guard)
		return;
	QWidget *stage = guard->parentWidget();
	QRect placed = rect;
	// With the area at (100, 50) in the stage, a rectangle at (10, 0) is placed at (110, 50).
	// mapTo needs the stage to be an ancestor, hence the check.
	if (area != stage && OnStage(area, stage))
		placed.moveTopLeft(area->mapTo(stage, rect.topLeft()));
	QWidgetItem::setGeometry(placed);
}

QRect StageWidgetItem::geometry() const
{
	if (!guard)
		return lastRect;
	QRect shown = QWidgetItem::geometry();
	QWidget *stage = guard->parentWidget();
	if (area != stage && OnStage(area, stage))
		shown.moveTopLeft(area->mapFrom(stage, shown.topLeft()));
	return shown;
}

void StageWidgetItem::Replace()
{
	if (lastRect.isValid())
		setGeometry(lastRect);
}

bool StageWidgetItem::Stage(QBoxLayout *layout, QWidget *stage)
{
	QLayoutItem *item = layout && layout->count() ? layout->itemAt(0) : nullptr;
	QWidget *widget = item ? item->widget() : nullptr;
	QWidget *area = layout ? layout->parentWidget() : nullptr;
	if (!widget || !OnStage(area, stage))
		return false;
	if (dynamic_cast<StageWidgetItem *>(item) && widget->parentWidget() == stage)
		return true;
	// Deleting the item leaves its widget alive.
	delete layout->takeAt(0);
	if (widget->parentWidget() != stage) {
		// Read before setParent, which hides the widget.
		const bool shown = !widget->isHidden();
		widget->setParent(stage);
		if (shown)
			widget->show();
	}
	widget->raise();
	layout->insertItem(0, new StageWidgetItem(widget, area));
	return true;
}

bool StageWidgetItem::Exchange(QBoxLayout *first, QBoxLayout *second)
{
	QLayoutItem *one = first && first->count() ? first->itemAt(0) : nullptr;
	QLayoutItem *other = second && second->count() ? second->itemAt(0) : nullptr;
	QWidget *oneWidget = one ? one->widget() : nullptr;
	QWidget *otherWidget = other ? other->widget() : nullptr;
	if (!oneWidget || !otherWidget || oneWidget == otherWidget)
		return false;
	// The test is crossed: each widget's parent must contain the widget of the layout it is going
	// to. It runs before the items are deleted below.
	const bool oneStaged = dynamic_cast<StageWidgetItem *>(one) &&
			       OnStage(second->parentWidget(), oneWidget->parentWidget());
	const bool otherStaged = dynamic_cast<StageWidgetItem *>(other) &&
				 OnStage(first->parentWidget(), otherWidget->parentWidget());
	if (!oneStaged && !otherStaged)
		return false;
	delete first->takeAt(0);
	delete second->takeAt(0);
	// A staged widget keeps its parent; the other one moves into its new layout's widget.
	auto place = [](QBoxLayout *layout, QWidget *widget, bool staged) {
		// The new item starts without a fixed size or a last rectangle.
		if (staged)
			layout->insertItem(0, new StageWidgetItem(widget, layout->parentWidget()));
		else
			layout->insertWidget(0, widget);
	};
	place(first, otherWidget, otherStaged);
	place(second, oneWidget, oneStaged);
	return true;
}

void StageWidgetItem::ReplaceFirst(QBoxLayout *layout)
{
	if (StageWidgetItem *item = FirstStaged(layout))
		item->Replace();
}
