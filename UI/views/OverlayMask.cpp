/*
 * Computes a window's mask from its widget tree and refreshes it as the tree changes. An event
 * filter on the window and its descendants schedules a pass, with one pending at a time. The pass
 * walks the tree, adds up the leaves' regions in window coordinates and sets the mask only when it
 * differs.
 */
#include "OverlayMask.h"
#include "ThreadCalls.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QStyle>
#include <QVariant>
#include <QWidget>

namespace
{

// Room round a label's text, so the letters do not touch the edge of the mask.
const QMargins textMargins(4, 2, 4, 2);

} // namespace

QSize OverlayMask::TextSize(const QLabel *label)
{
	TextExtent &extent = textExtents[label];
	// A new entry has an empty size and is therefore measured on first use.
	if (extent.size.isEmpty() || extent.text != label->text() || extent.font != label->font()) {
		extent.text = label->text();
		extent.font = label->font();
		extent.size = QFontMetrics(extent.font).size(Qt::TextSingleLine, extent.text);
	}
	return extent.size;
}

QRect OverlayMask::ContentBox(const QWidget *widget)
{
	const auto *label = qobject_cast<const QLabel *>(widget);
	if (!label || label->property(kWholeBox).toBool())
		return widget->rect();
	if (label->text().isEmpty())
		return label->pixmap(Qt::ReturnByValue).isNull() ? QRect() : widget->rect();
	const QRect box = QStyle::alignedRect(label->layoutDirection(), label->alignment(),
					      TextSize(label), label->contentsRect());
	// A 60 x 16 text, left-aligned and vertically centred in a 200 x 30 label without margins,
	// lies at (0, 7); the margins make it 68 x 20 at (-4, 5), and the clip leaves 64 x 20 at (0,
	// 5).
	return box.marginsAdded(textMargins) & widget->rect();
}

void OverlayMask::CollectContent(const QWidget *widget, const QPoint &offset, QRegion &region)
{
	// A panel with a ground of its own (the media player's bottom bar) shows all of it.
	if (widget != window && widget->property(kWholeBox).toBool()) {
		region += widget->rect().translated(offset);
		return;
	}
	bool hasChildWidgets = false;
	for (QObject *object : widget->children()) {
		auto *child = qobject_cast<QWidget *>(object);
		if (!child || child->isWindow())
			continue;
		// Set before the hidden check: a container whose children are all hidden adds nothing,
		// instead of counting as a leaf with its whole box.
		hasChildWidgets = true;
		if (!child->isHidden() && !child->size().isEmpty())
			CollectContent(child, offset + child->pos(), region);
	}
	if (hasChildWidgets || widget == window)
		return;
	const QVariant shape = widget->property(kShape);
	if (shape.canConvert<QRegion>()) {
		region += (shape.value<QRegion>() & widget->rect()).translated(offset);
		return;
	}
	const QRect box = ContentBox(widget);
	if (!box.isEmpty())
		region += box.translated(offset);
}

OverlayMask::OverlayMask(QWidget *window_) : QObject(window_), window(window_)
{
	Watch(window);
}

QRegion OverlayMask::VisibleContent()
{
	QRegion region;
	CollectContent(window, QPoint(0, 0), region);
	return region & window->rect();
}

void OverlayMask::Apply()
{
	// This also cancels a queued pass, whose callback finds the flag cleared and does nothing.
	pending = false;
	QRegion region = VisibleContent();
	if (region.isEmpty())
		region = QRegion(-1, -1, 1, 1);
	if (window->mask() != region)
		window->setMask(region);
}

void OverlayMask::Schedule()
{
	if (pending)
		return;
	pending = true;
	CallLater(this, [this]() {
		if (pending)
			Apply();
	});
}

void OverlayMask::Watch(QObject *object)
{
	if (!object->isWidgetType() || object == this)
		return;
	// Qt keeps a single entry for a filter installed twice, so a widget that is added again does
	// not report its events twice.
	object->installEventFilter(this);
	for (QObject *child : object->children())
		Watch(child);
}

bool OverlayMask::eventFilter(QObject *watched, QEvent *event)
{
	switch (event->type()) {
	case QEvent::ChildAdded:
		Watch(static_cast<QChildEvent *>(event)->child());
		Schedule();
		break;
	case QEvent::Move:
		// The window's own place changes nothing in it.
		if (watched != window)
			Schedule();
		break;
	case QEvent::ChildRemoved:
	// Setting kShape or kWholeBox on a widget arrives as this event.
	case QEvent::DynamicPropertyChange:
	case QEvent::Show:
	case QEvent::Hide:
	case QEvent::ShowToParent:
	case QEvent::HideToParent:
	case QEvent::Resize:
	case QEvent::LayoutRequest:
	case QEvent::UpdateRequest:
		Schedule();
		break;
	default:
		break;
	}
	return QObject::eventFilter(watched, event);
}
