/*
 * Presents one scene's play-list to Qt views as a two-column table. Reads go straight to the
 * MediaPlayList held by reference; changes are made between Qt's begin and end calls or followed
 * by dataChanged for the rows touched. The only state kept here is the placeholder flag, which
 * must be true exactly while the list is empty once a change is done, since the row count, roles
 * and drag checks depend on it. A drag leaves through mimeData as a row number and returns through
 * dropMimeData to Move.
 */
#include "MediaPlayListModel.h"
#include "MediaPlayList.h"
#include "OBSApp.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>

MediaPlayListModel::MediaPlayListModel(MediaPlayList &list_, QObject *parent)
    : QAbstractTableModel(parent), list(list_), placeholder(list_.Count() == 0)
{
}

bool MediaPlayListModel::IsPlaceholder(int row) const
{
	return placeholder && row == 0;
}

int MediaPlayListModel::rowCount(const QModelIndex &parent) const
{
	if (parent.isValid())
		return 0;
	// An empty list reports 1 row, the placeholder; 0 is seen only midway through Append and
	// Remove, between the two notifications.
	return placeholder ? 1 : list.Count();
}

int MediaPlayListModel::columnCount(const QModelIndex &parent) const
{
	return parent.isValid() ? 0 : 2;
}

QVariant MediaPlayListModel::data(const QModelIndex &index, int role) const
{
	// The placeholder is row 0 of an empty list, so it is turned away before At, which checks no
	// range.
	if (!index.isValid() || IsPlaceholder(index.row()) || index.row() >= list.Count())
		return QVariant();
	const MediaPlayList::Row &row = list.At(index.row());
	switch (role) {
	case PathRole:
		return row.path;
	case ExistsRole:
		return list.Exists(index.row());
	case PlayingRole:
		return list.Current() == index.row() && list.IsPlaying();
	default:
		return QVariant();
	}
}

QVariant MediaPlayListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
	if (orientation != Qt::Horizontal || section < 0 || section > 1)
		return QVariant();
	if (role == Qt::DisplayRole)
		return QTStr(section == 0 ? "FileName" : "Operation");
	if (role == Qt::TextAlignmentRole)
		return int(section == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
	return QVariant();
}

Qt::ItemFlags MediaPlayListModel::flags(const QModelIndex &index) const
{
	// Rows are dropped anywhere on the list; where, the drop's handler decides.
	if (!index.isValid())
		return Qt::ItemIsDropEnabled;
	// Neither dragged nor dropped on: there is no list row behind it to move.
	if (IsPlaceholder(index.row()))
		return Qt::ItemIsEnabled;
	return Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

QStringList MediaPlayListModel::mimeTypes() const
{
	return {QLatin1String(kRowMimeType)};
}

QMimeData *MediaPlayListModel::mimeData(const QModelIndexList &indexes) const
{
	// A drag carries one row, taken from the first index; further indexes are ignored.
	if (indexes.isEmpty() || IsPlaceholder(indexes.first().row()))
		return nullptr;
	QByteArray bytes;
	QDataStream stream(&bytes, QIODevice::WriteOnly);
	stream << qint32(indexes.first().row()) << qint32(indexes.first().column());
	auto *data = new QMimeData();
	data->setData(QLatin1String(kRowMimeType), bytes);
	return data;
}

int MediaPlayListModel::DraggedRow(const QMimeData *data)
{
	if (!data || !data->hasFormat(QLatin1String(kRowMimeType)))
		return -1;
	const QByteArray bytes = data->data(QLatin1String(kRowMimeType));
	QDataStream stream(bytes);
	qint32 row = -1;
	qint32 column = -1;
	stream >> row >> column;
	// Data cut short leaves the stream in an error state, and the drag then counts as foreign.
	return stream.status() == QDataStream::Ok ? row : -1;
}

bool MediaPlayListModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int,
				      const QModelIndex &parent)
{
	if (action != Qt::MoveAction)
		return false;
	const int from = DraggedRow(data);
	// With 3 rows, a drop below the last one gives row 3, which Move refuses as out of range; a
	// drop on empty ground gives -1.
	const int to = parent.isValid() ? parent.row() : row;
	if (from < 0 || to < 0 || placeholder)
		return false;
	return Move(from, to);
}

Qt::DropActions MediaPlayListModel::supportedDropActions() const
{
	return Qt::MoveAction;
}

Qt::DropActions MediaPlayListModel::supportedDragActions() const
{
	return Qt::MoveAction;
}

void MediaPlayListModel::ShowPlaceholder(bool shown)
{
	if (shown == placeholder)
		return;
	if (shown) {
		beginInsertRows(QModelIndex(), 0, 0);
		placeholder = true;
		endInsertRows();
	} else {
		beginRemoveRows(QModelIndex(), 0, 0);
		placeholder = false;
		endRemoveRows();
	}
}

void MediaPlayListModel::RowChanged(int row)
{
	// Lets callers pass -1 for "no current row" without a check of their own.
	if (row < 0 || row >= rowCount())
		return;
	emit dataChanged(index(row, 0), index(row, 1));
}

void MediaPlayListModel::SelectScene(const std::string &scene)
{
	beginResetModel();
	list.SelectScene(scene);
	placeholder = list.Count() == 0;
	endResetModel();
}

bool MediaPlayListModel::Append(const QString &path)
{
	// Checked before any notification, because beginInsertRows must be followed by a row that
	// really appears.
	if (path.isEmpty() || list.Contains(path))
		return false;
	// The placeholder leaves first, so the first real row can be announced at index 0.
	ShowPlaceholder(false);
	const int row = list.Count();
	beginInsertRows(QModelIndex(), row, row);
	list.Append(path);
	endInsertRows();
	return true;
}

void MediaPlayListModel::Remove(int row)
{
	if (placeholder || row < 0 || row >= list.Count())
		return;
	beginRemoveRows(QModelIndex(), row, row);
	list.Remove(row);
	endRemoveRows();
	// Only after endRemoveRows, so that the two changes reach the views one after the other.
	if (list.Count() == 0)
		ShowPlaceholder(true);
}

bool MediaPlayListModel::Move(int from, int to)
{
	const int count = list.Count();
	if (placeholder || from == to || from < 0 || to < 0 || from >= count || to >= count)
		return false;
	// Qt counts the destination before the move: one past the target when moving down.
	beginMoveRows(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to);
	// Moving row 1 onto row 3 was announced to Qt as destination 4, moving row 3 onto row 1 as
	// destination 1; both end at the index asked for.
	list.Move(from, to);
	endMoveRows();
	return true;
}

void MediaPlayListModel::Clear()
{
	beginResetModel();
	list.Clear();
	placeholder = true;
	endResetModel();
}

void MediaPlayListModel::MarkMissing(int row)
{
	list.MarkMissing(row);
	RowChanged(row);
}

void MediaPlayListModel::SetCurrent(int row, bool playing)
{
	const int before = list.Current();
	list.SetCurrent(row, playing);
	// The row left behind loses its playing mark. The current row is refreshed even when it is the
	// same, as its play state may differ.
	if (before != list.Current())
		RowChanged(before);
	RowChanged(list.Current());
}

void MediaPlayListModel::SetPlaying(bool playing)
{
	list.SetPlaying(playing);
	RowChanged(list.Current());
}
