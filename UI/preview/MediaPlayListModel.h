#pragma once

#include <QAbstractTableModel>

#include <vector>

class MediaPlayList;

// The play-list of one scene as a table: column 0 the file, column 1 its operations; an
// empty list shows one placeholder row without a path. Every change of the list goes
// through here, so the views hear of exactly the rows that changed. Rows are reordered
// by dragging them: a row travels as its row and column under a MIME type of the
// play-list's own, which no other list reads as its own. GUI thread.
class MediaPlayListModel : public QAbstractTableModel
{
	Q_OBJECT

public:
	static constexpr const char *kRowMimeType = "application/x-korvolive-media-row";

	enum Roles {
		// The row's path (QString); none for the placeholder.
		PathRole = Qt::UserRole,
		// Whether the row's file can play (bool).
		ExistsRole = Qt::UserRole + 1,
		// The row is the one the media item plays and it plays (bool).
		PlayingRole = Qt::UserRole + 2,
	};

	MediaPlayListModel(MediaPlayList &list, QObject *parent);

	MediaPlayList &List() const { return list; }
	bool IsPlaceholder(int row) const;

	int rowCount(const QModelIndex &parent = QModelIndex()) const override;
	int columnCount(const QModelIndex &parent = QModelIndex()) const override;
	QVariant data(const QModelIndex &index, int role) const override;
	QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
	Qt::ItemFlags flags(const QModelIndex &index) const override;

	QStringList mimeTypes() const override;
	QMimeData *mimeData(const QModelIndexList &indexes) const override;
	// A row dropped on another row moves past it (MediaPlayList::Move); a drop between
	// rows counts as a drop on the row below. Anything else moves nothing.
	bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
			  const QModelIndex &parent) override;
	Qt::DropActions supportedDropActions() const override;
	Qt::DropActions supportedDragActions() const override;
	// The row a drag of the model's MIME type carries; -1 for other data.
	static int DraggedRow(const QMimeData *data);

	// The list's own changes, told to the views.
	void SelectScene(const std::string &scene);
	bool Append(const QString &path);
	void Remove(int row);
	bool Move(int from, int to);
	void Clear();
	void MarkMissing(int row);
	// The media item plays the row (or paused at it); -1 for none.
	void SetCurrent(int row, bool playing);
	void SetPlaying(bool playing);

private:
	void RowChanged(int row);
	void ShowPlaceholder(bool shown);

	MediaPlayList &list;
	bool placeholder = true;
};
