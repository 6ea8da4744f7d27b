#include "OverlayMask.h"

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

QRect ContentBox(const QWidget *widget)
{
	const auto *label = qobject_cast<const QLabel *>(widget);
	if (!label || label->property(OverlayMask::kWholeBox).toBool())
		return widget->rect();
	const QString text = label->text();
	if (text.isEmpty())
		return label->pixmap(Qt::ReturnByValue).isNull() ? QRect() : widget->rect();
	const QSize textSize = QFontMetrics(label->font()).size(Qt::TextSingleLine, text);
	const QRect box = QStyle::alignedRect(label->layoutDirection(), label->alignment(),
					      textSize, label->contentsRect());
	return box.marginsAdded(textMargins) & widget->rect();
}

void CollectContent(const QWidget *window, const QWidget *widget, QRegion &region)
{
	bool hasChildWidgets = false;
	for (QObject *object : widget->children()) {
		auto *child = qobject_cast<QWidget *>(object);
		if (!child || child->isWindow())
			continue;
		hasChildWidgets = true;
		if (child->isVisibleTo(window) && !child->size().isEmpty())
			CollectContent(window, child, region);
	}
	if (hasChildWidgets || widget == window)
		return;
	const QRect box = ContentBox(widget);
	if (!box.isEmpty())
		region += box.translated(widget->mapTo(window, QPoint(0, 0)));
}

} // namespace

OverlayMask::OverlayMask(QWidget *window_) : QObject(window_), window(window_)
{
	Watch(window);
}

QRegion OverlayMask::VisibleContent(const QWidget *window)
{
	QRegion region;
	CollectContent(window, window, region);
	return region & window->rect();
}

void OverlayMask::Apply()
{
	pending = false;
	QRegion region = VisibleContent(window);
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
	QMetaObject::invokeMethod(
	    this,
	    [this]() {
		    if (pending)
			    Apply();
	    },
	    Qt::QueuedConnection);
}

void OverlayMask::Watch(QObject *object)
{
	if (!object->isWidgetType() || object == this)
		return;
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
	case QEvent::ChildRemoved:
	case QEvent::Show:
	case QEvent::Hide:
	case QEvent::ShowToParent:
	case QEvent::HideToParent:
	case QEvent::Move:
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
