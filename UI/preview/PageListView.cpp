#include "PageListView.h"
#include "PageListModel.h"

#include <QItemSelectionModel>

PageListView::PageListView(QWidget *parent) : QListView(parent), pages(new PageListModel(this))
{
	setModel(pages);
	// Every row is as large as the first, so no row is measured before it shows.
	setUniformItemSizes(true);
	setSelectionMode(QAbstractItemView::SingleSelection);
	connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
		[this](const QModelIndex &current) { emit currentRowChanged(current.row()); });
}

int PageListView::currentRow() const
{
	return currentIndex().row();
}

void PageListView::setCurrentRow(int row)
{
	const QModelIndex index = pages->index(row, 0);
	if (index.isValid())
		setCurrentIndex(index);
	else
		selectionModel()->clear();
}
