#pragma once

#include <QListView>

class PageListModel;

// The page list of the document panel: a list view over its own PageListModel, with the
// current row as a list widget offers it (currentRow, setCurrentRow, currentRowChanged).
// GUI thread.
class PageListView : public QListView
{
	Q_OBJECT

public:
	explicit PageListView(QWidget *parent);

	PageListModel *Pages() const { return pages; }
	int currentRow() const;
	// -1 clears the current row.
	void setCurrentRow(int row);

signals:
	void currentRowChanged(int row);

private:
	PageListModel *pages;
};
