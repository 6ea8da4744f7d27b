#include "MediaRowDrag.h"
#include "MediaManagerDialog.h"
#include "PropertyPanelHelpers.h"

#include <QDataStream>
#include <QDrag>
#include <QDropEvent>
#include <QFontMetrics>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTableWidget>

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
	QTableWidget *table = dialog->Table();
	QTableWidgetItem *item = table->itemAt(event->pos());
	if (!item)
		return;
	const QString path = table->item(item->row(), 0)->data(Qt::UserRole).toString();
	if (path.isEmpty())
		return;

	QByteArray bytes;
	QDataStream stream(&bytes, QIODevice::WriteOnly);
	stream << qint32(item->row()) << qint32(item->column());
	auto *data = new QMimeData();
	data->setData(kMimeType, bytes);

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
	const QMimeData *data = event->mimeData();
	if (!data->hasFormat(kMimeType))
		return false;
	const QByteArray bytes = data->data(kMimeType);
	if (bytes.isEmpty())
		return false;
	QDataStream stream(bytes);
	qint32 from = -1;
	qint32 column = -1;
	stream >> from >> column;
	QTableWidgetItem *target = dialog->Table()->itemAt(event->pos());
	if (target)
		MoveRow(from, target->row());
	event->acceptProposedAction();
	return true;
}

bool MediaRowDrag::MoveRow(int from, int to)
{
	QTableWidget *table = dialog->Table();
	const int count = table->rowCount();
	if (from == to || from < 0 || to < 0 || from >= count || to >= count)
		return false;
	// The placeholder stands alone, so a row with a file is never dropped onto it.
	int row = to;
	if (to >= from) {
		row = to + 1;
	} else {
		++from;
	}
	table->insertRow(row);
	for (int column = 0; column < table->columnCount(); ++column)
		table->setItem(row, column, table->takeItem(from, column));
	table->removeRow(from);
	// The moved row's widgets are made again where it now lies, with its state.
	dialog->MakeRowWidgets(row > from ? row - 1 : row);
	dialog->MakeVisibleRowWidgets();
	return true;
}
