#include "MediaRowDrag.h"
#include "MediaManagerDialog.h"
#include "PropertyPanelHelpers.h"

#include <QDrag>
#include <QDropEvent>
#include <QFontMetrics>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTableView>

namespace
{

const QSize kPictureSize(600, 48);
const QRect kTextBox(12, 0, 588, 48);

} // namespace

MediaRowDrag::MediaRowDrag(MediaManagerDialog *dialog_) : QObject(dialog_), dialog(dialog_) {}

bool MediaRowDrag::eventFilter(QObject *watched, QEvent *event)
{
	switch (event->type()) {
	case QEvent::MouseButtonPress:
		if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
			StartDrag(static_cast<QMouseEvent *>(event));
		break;
	case QEvent::Drop:
		return Drop(static_cast<QDropEvent *>(event));
	default:
		break;
	}
	return QObject::eventFilter(watched, event);
}

void MediaRowDrag::StartDrag(QMouseEvent *event)
{
	QTableView *table = dialog->Table();
	MediaPlayListModel *model = dialog->Model();
	const QModelIndex index = table->indexAt(event->pos());
	if (!index.isValid() || model->IsPlaceholder(index.row()))
		return;
	QMimeData *data = model->mimeData({index});
	if (!data)
		return;
	const QString path = index.data(MediaPlayListModel::PathRole).toString();

	QPixmap picture(kPictureSize);
	picture.fill(QColor(255, 255, 255, 25));
	{
		QPainter painter(&picture);
		painter.setFont(table->font());
		painter.setPen(QColor(84, 110, 122));
		const QString name =
		    QFontMetrics(table->font())
			.elidedText(FileNamePart(path), Qt::ElideRight, kTextBox.width());
		painter.drawText(kTextBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
				 name);
	}

	auto *drag = new QDrag(table->viewport());
	drag->setMimeData(data);
	drag->setPixmap(picture);
	drag->exec(Qt::MoveAction);
}

bool MediaRowDrag::Drop(QDropEvent *event)
{
	// Another kind of drop, or one without a row, goes on (dropped files reach the
	// dialog).
	if (MediaPlayListModel::DraggedRow(event->mimeData()) < 0)
		return false;
	const QModelIndex target = dialog->Table()->indexAt(event->pos());
	if (target.isValid())
		dialog->Model()->dropMimeData(event->mimeData(), Qt::MoveAction, -1, -1, target);
	event->acceptProposedAction();
	return true;
}

bool MediaRowDrag::MoveRow(int from, int to)
{
	return dialog->Model()->Move(from, to);
}
