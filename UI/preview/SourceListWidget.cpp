#include "SourceListWidget.h"
#include "SourceItemWidget.h"
#include "SourceRows.h"

#include <QCursor>
#include <QDataStream>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>

#include <algorithm>
#include <vector>

const char SourceListWidget::rowMimeType[] = "application/x-korvolive-source-row";

namespace
{

struct SceneOrder {
	// Bottom first, as libobs orders a scene.
	std::vector<obs_sceneitem_t *> items;
	bool applied = false;
};

// True when the array holds each item of the scene exactly once and nothing else.
bool SameItems(obs_scene_t *scene, std::vector<obs_sceneitem_t *> order)
{
	std::vector<OBSSceneItem> held = SceneItemsFromBottom(scene);
	if (held.size() != order.size())
		return false;
	std::vector<obs_sceneitem_t *> items(held.begin(), held.end());
	std::sort(items.begin(), items.end());
	std::sort(order.begin(), order.end());
	return items == order && std::adjacent_find(order.begin(), order.end()) == order.end();
}

// Under the scene's locks, so the items cannot change between the check and the reorder.
void ApplyOrder(void *data, obs_scene_t *scene)
{
	auto *order = static_cast<SceneOrder *>(data);
	if (!SameItems(scene, order->items))
		return;
	obs_scene_reorder_items(scene, order->items.data(), order->items.size());
	order->applied = true;
}

} // namespace

SourceListWidget::SourceListWidget(QWidget *parent) : QListWidget(parent) {}

void SourceListWidget::MoveRow(int from, int to)
{
	if (from == to)
		return;
	// The model takes the row before which the moved row lands.
	model()->moveRow(QModelIndex(), from, QModelIndex(), to > from ? to + 1 : to);
}

void SourceListWidget::FollowSceneOrder(obs_scene_t *scene)
{
	const std::vector<OBSSceneItem> items = SceneItemsFromBottom(scene);
	int target = 0;
	for (auto item = items.rbegin(); item != items.rend(); ++item) {
		QListWidgetItem *row = FindItemRow(this, *item);
		if (!row)
			continue;
		MoveRow(this->row(row), target);
		++target;
	}
}

bool SourceListWidget::MoveItemRow(obs_sceneitem_t *item, size_t sceneIndex)
{
	QListWidgetItem *row = FindItemRow(this, item);
	const int target = count() - 1 - int(sceneIndex);
	if (!row || target < 0 || this->row(row) == target)
		return false;
	MoveRow(this->row(row), target);
	return true;
}

SourceItemWidget *SourceListWidget::MakeRowWidget(QListWidgetItem *row)
{
	if (!row)
		return nullptr;
	if (auto *widget = qobject_cast<SourceItemWidget *>(itemWidget(row)))
		return widget;
	SourceItemWidget *widget = nullptr;
	if (OBSSceneItem sceneItem = ItemOfRow(row))
		widget = new SourceItemWidget(sceneItem, this);
	else if (OBSScene scene = SceneOfRow(row))
		widget = new SourceItemWidget(OBSSource(obs_scene_get_source(scene)), this);
	else
		return nullptr;
	// Styled once, as the row is now: a selected row made after the selection.
	widget->ShowSelected(row->isSelected());
	// The size the delegate gives the row, so laying the rows out does not change it again.
	row->setSizeHint(QSize(viewport()->width(), widget->sizeHint().height()));
	setItemWidget(row, widget);
	return widget;
}

void SourceListWidget::MakeVisibleRowWidgets()
{
	// Each widget made lays the list out again, which calls this again (updateGeometries):
	// the rows in view are found on one layout and then given their widgets, and the pass
	// repeats while the new widgets' heights bring more rows into view.
	if (makingRowWidgets || rowWidgetsHeld)
		return;
	makingRowWidgets = true;
	std::vector<QListWidgetItem *> bare;
	bool made = false;
	do {
		bare.clear();
		const QRect area = viewport()->rect();
		for (int r = 0; r < count(); ++r) {
			QListWidgetItem *row = item(r);
			const QRect rect = visualItemRect(row);
			// Rows run from the top down: the first one below the view ends the walk.
			if (rect.top() > area.bottom())
				break;
			if (rect.bottom() >= area.top() && !itemWidget(row))
				bare.push_back(row);
		}
		made = false;
		for (QListWidgetItem *row : bare)
			made = MakeRowWidget(row) || made;
	} while (made);
	makingRowWidgets = false;
}

void SourceListWidget::HoldRowWidgets(bool hold)
{
	if (rowWidgetsHeld == hold)
		return;
	rowWidgetsHeld = hold;
	if (!hold)
		MakeVisibleRowWidgets();
}

void SourceListWidget::updateGeometries()
{
	QListWidget::updateGeometries();
	MakeVisibleRowWidgets();
}

void SourceListWidget::scrollContentsBy(int dx, int dy)
{
	QListWidget::scrollContentsBy(dx, dy);
	MakeVisibleRowWidgets();
}

void SourceListWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
	if (event->button() == Qt::LeftButton)
		QListWidget::mouseDoubleClickEvent(event);
}

void SourceListWidget::dropEvent(QDropEvent *event)
{
	// Every drop goes through the model (dropMimeData), which moves the row and writes the
	// order; the list view's own shortcut for internal moves would bypass it.
	QAbstractItemView::dropEvent(event);
}

void SourceListWidget::startDrag(Qt::DropActions)
{
	const QList<QListWidgetItem *> rows = selectedItems();
	if (rows.isEmpty())
		return;
	auto *drag = new QDrag(this);
	drag->setMimeData(mimeData(rows));
	if (QWidget *widget = itemWidget(rows.first())) {
		drag->setPixmap(widget->grab());
		const QPoint inRow = viewport()->mapFromGlobal(QCursor::pos()) -
				     visualItemRect(rows.first()).topLeft();
		drag->setHotSpot(inRow);
	}
	// The drop has moved the row already: whatever the result, nothing is removed here.
	drag->exec(Qt::MoveAction, Qt::MoveAction);
}

QStringList SourceListWidget::mimeTypes() const
{
	return {rowMimeType};
}

QMimeData *SourceListWidget::mimeData(const QList<QListWidgetItem *> items) const
{
	QByteArray payload;
	QDataStream stream(&payload, QIODevice::WriteOnly);
	// The list's address tells a drop on this list from one elsewhere; it is only compared.
	stream << quint64(reinterpret_cast<quintptr>(this)) << qint32(items.size());
	for (QListWidgetItem *item : items)
		stream << qint32(row(item));
	auto *data = new QMimeData();
	data->setData(rowMimeType, payload);
	return data;
}

bool SourceListWidget::dropMimeData(int index, const QMimeData *data, Qt::DropAction action)
{
	if (action != Qt::MoveAction || !data || !data->hasFormat(rowMimeType) || count() == 0)
		return false;
	QDataStream stream(data->data(rowMimeType));
	quint64 list = 0;
	qint32 rows = 0, from = -1;
	stream >> list >> rows;
	if (list != quint64(reinterpret_cast<quintptr>(this)) || rows != 1)
		return false;
	stream >> from;
	if (stream.status() != QDataStream::Ok || from < 0 || from >= count())
		return false;
	index = std::clamp(index, 0, count());
	MoveRow(from, index > from ? index - 1 : index);
	WriteSceneOrder();
	return true;
}

bool SourceListWidget::WriteSceneOrder()
{
	OBSSceneItem top = ItemOfRow(item(0));
	obs_scene_t *scene = top ? obs_sceneitem_get_scene(top) : nullptr;
	if (!scene)
		return false;
	SceneOrder order;
	order.items.reserve(size_t(count()));
	for (int r = count() - 1; r >= 0; --r)
		order.items.push_back(ItemOfRow(item(r)));
	obs_scene_atomic_update(scene, ApplyOrder, &order);
	if (!order.applied) {
		blog(LOG_WARNING, "[source]:the list no longer holds the scene's items; its order "
				  "was not applied");
		FollowSceneOrder(scene);
	}
	return order.applied;
}
