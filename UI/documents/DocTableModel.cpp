/*
 * Keeps the document records in a vector whose index is the table row, and wraps each change to it
 * in the begin and end calls that Qt's views rely on. An empty vector still counts as one row, the
 * placeholder, so going from empty to filled or back resets the whole model. Other additions and
 * removals are announced row by row, which leaves the remaining rows of the view in place.
 */
#include "DocTableModel.h"
#include "DocRowRecord.h"
#include "OBSApp.h"

#include <algorithm>

namespace
{

const char *const headerKeys[] = {"TabelHeaderTiltle", "TabelHeaderStauts", "TabelHeaderOperator"};

} // namespace

DocTableModel::DocTableModel(QObject *parent) : QAbstractTableModel(parent) {}

DocTableModel::~DocTableModel() = default;

int DocTableModel::rowCount(const QModelIndex &parent) const
{
	// A valid parent is a cell, and cells of a flat table have no children. With no records max(1,
	// 0) gives the placeholder its row.
	return parent.isValid() ? 0 : std::max(1, Count());
}

int DocTableModel::columnCount(const QModelIndex &parent) const
{
	return parent.isValid() ? 0 : 3;
}

QVariant DocTableModel::data(const QModelIndex &index, int role) const
{
	// The cells are widgets: the model answers only what names a row.
	const DocRowRecord *record = index.isValid() ? At(index.row()) : nullptr;
	// The placeholder row and an invalid index have no record and answer every role with an empty
	// variant.
	if (!record)
		return QVariant();
	switch (role) {
	case FileIdRole:
		return record->fileId;
	case FilePathRole:
		return record->path;
	case DocTypeRole:
		return record->conversionType;
	default:
		return QVariant();
	}
}

QVariant DocTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
	if (orientation != Qt::Horizontal || section < 0 || section > 2)
		return QVariant();
	if (role == Qt::DisplayRole)
		return QTStr(headerKeys[section]);
	if (role == Qt::TextAlignmentRole)
		return int(section == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
	return QVariant();
}

DocRowRecord *DocTableModel::At(int row) const
{
	return row >= 0 && row < Count() ? records[size_t(row)].get() : nullptr;
}

int DocTableModel::RowOf(const DocRowRecord *record) const
{
	for (size_t row = 0; row < records.size(); ++row) {
		if (records[row].get() == record)
			return int(row);
	}
	return -1;
}

void DocTableModel::AddAtTop(std::vector<std::unique_ptr<DocRowRecord>> added)
{
	if (added.empty())
		return;
	// Given A, B, C the table must read C, B, A from the top, so the batch is turned round before
	// it goes in front of the older rows.
	std::reverse(added.begin(), added.end());
	if (records.empty()) {
		// The placeholder row goes: the table starts anew.
		beginResetModel();
		records = std::move(added);
		endResetModel();
		return;
	}
	// Qt counts the last row in: three records added at the top are rows 0 to 2.
	beginInsertRows(QModelIndex(), 0, int(added.size()) - 1);
	records.insert(records.begin(), std::make_move_iterator(added.begin()),
		       std::make_move_iterator(added.end()));
	endInsertRows();
}

void DocTableModel::AddAtBottom(std::vector<std::unique_ptr<DocRowRecord>> added)
{
	if (added.empty())
		return;
	if (records.empty()) {
		beginResetModel();
		records = std::move(added);
		endResetModel();
		return;
	}
	// Taken before the insertion: with 5 records and 2 added, the new rows are 5 and 6.
	const int first = Count();
	beginInsertRows(QModelIndex(), first, first + int(added.size()) - 1);
	records.insert(records.end(), std::make_move_iterator(added.begin()),
		       std::make_move_iterator(added.end()));
	endInsertRows();
}

void DocTableModel::Remove(const DocRowRecord *record)
{
	const int row = RowOf(record);
	if (row < 0)
		return;
	if (records.size() == 1) {
		// The placeholder row comes back in its place.
		beginResetModel();
		records.clear();
		endResetModel();
		return;
	}
	beginRemoveRows(QModelIndex(), row, row);
	// The vector owns the record, so this destroys it, and the caller's pointer must not be used
	// afterwards.
	records.erase(records.begin() + row);
	endRemoveRows();
}

void DocTableModel::Clear()
{
	beginResetModel();
	records.clear();
	endResetModel();
}
