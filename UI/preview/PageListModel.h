#pragma once

#include <QAbstractListModel>
#include <QString>

// The pages of a document or white board as the rows of a page list: row i is page i + 1,
// with the path of its thumbnail (empty for a white-board page). Rows are made only when a
// view asks for them, so a document of thousands of pages costs the GUI thread no more
// than one of three. GUI thread.
class PageListModel : public QAbstractListModel
{
	Q_OBJECT

public:
	enum Role {
		PageNumberRole = Qt::UserRole + 1, // int, from 1
		PicturePathRole,                   // QString, "" for a blank page
	};

	explicit PageListModel(QObject *parent);

	// Whiteboard pages for an empty folder, else the document's pages in that folder.
	// Nothing changes (no reset) when the pages are those shown.
	void SetPages(int count, const QString &folder, const QString &fileId);
	int PageCount() const { return count; }
	QString PicturePath(int row) const;

	int rowCount(const QModelIndex &parent = QModelIndex()) const override;
	QVariant data(const QModelIndex &index, int role) const override;

private:
	int count = 0;
	QString folder;
	QString fileId;
	bool filled = false;
};
