#include "PageListModel.h"
#include "DocumentPageFiles.h"

#include <QSize>

PageListModel::PageListModel(QObject *parent) : QAbstractListModel(parent) {}

void PageListModel::SetPages(int pageCount, const QString &pageFolder, const QString &id)
{
	if (filled && pageCount == count && pageFolder == folder && id == fileId)
		return;
	beginResetModel();
	count = std::max(0, pageCount);
	folder = pageFolder;
	fileId = id;
	filled = true;
	endResetModel();
}

QString PageListModel::PicturePath(int row) const
{
	if (folder.isEmpty() || row < 0 || row >= count)
		return QString();
	return folder + "/" +
	       QString::fromStdString(PageImageName("", fileId.toStdString(), row, true));
}

int PageListModel::rowCount(const QModelIndex &parent) const
{
	return parent.isValid() ? 0 : count;
}

QVariant PageListModel::data(const QModelIndex &index, int role) const
{
	if (!index.isValid() || index.row() >= count)
		return QVariant();
	switch (role) {
	case PageNumberRole:
		return index.row() + 1;
	case PicturePathRole:
		return PicturePath(index.row());
	case Qt::SizeHintRole:
		return QSize(128, 72);
	default:
		return QVariant();
	}
}
