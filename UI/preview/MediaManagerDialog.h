#pragma once

#include "MediaPlayList.h"

#include <QDialog>
#include <QModelIndex>
#include <QString>

#include <string>
#include <vector>

class ActionItemWidget;
class MediaItemWidget;
class MediaManagerHost;
class MediaPlayListModel;
class MediaRowDrag;
class QTableView;

namespace Ui
{
class MediaManagerDialog;
}

// The media play-list: per scene, the files its media item plays and the play mode
// (MediaPlayList). Files are added with the add button or by dropping them on the dialog;
// a file beyond 1920 x 1200, 31 fps or 10485760 bit/s is added only after the user
// agrees. Rows play or stop the scene's media item through the main window
// (MediaManagerHost), are deleted after a confirmation in place and reordered by dragging.
// A row's file is looked for again when the row is about to play: one gone since is
// marked missing, the host is told, and the list goes on past it. All scenes' lists of
// one account live in one file, written whenever the dialog is hidden (however it was
// closed), when a play mode is chosen, and when it goes. GUI thread.
class MediaManagerDialog : public QDialog
{
	Q_OBJECT

public:
	MediaManagerDialog(QWidget *parent, const std::string &account);
	~MediaManagerDialog() override;

	// Fills the table for the main window's current scene; called before every showing.
	// The same scene as last time keeps its rows and only takes the play state again.
	void LoadSceneMedia();

	int GetPlayMode() const { return list.Mode(); }
	// A new mode is stored with the scene's list and written at once.
	void SetPlayMode(int mode);
	// The media item's play state, shown on the current row.
	void SetPlayingStatus(bool playing);
	// The current row's file has ended: plays the next playable row by the play mode.
	void PlayNext();

	QTableView *Table() const;
	MediaPlayListModel *Model() const { return model; }
	// The play-list file; empty when the account gives none.
	const std::string &FilePath() const { return list.FilePath(); }

public slots:
	void on_addButton_clicked();
	void on_clearButton_clicked();
	// item: an index of the row (any column).
	void OnPlayItem(const QModelIndex &item, bool play);
	void OnDeleteItem(const QModelIndex &item);

protected:
	bool eventFilter(QObject *watched, QEvent *event) override;
	void hideEvent(QHideEvent *event) override;
	void dragEnterEvent(QDragEnterEvent *event) override;
	void dropEvent(QDropEvent *event) override;

private:
	void AddItem(const QString &path, bool probe);
	bool ProbeMedia(const QString &path);
	void ClearTable();
	bool IsListEmpty() const;
	// The cell widgets of a row. Rows get them when they come into view, so a long list
	// is built as fast as its model.
	void MakeRowWidgets(int row);
	void MakeVisibleRowWidgets();
	void UpdateRowWidgets(int first, int last);
	void ShowRowPlaying(int row, bool playing);
	MediaItemWidget *MediaAt(int row) const;
	ActionItemWidget *ActionAt(int row) const;
	// Tells the host which rows' files were found gone (and so skipped).
	void TellMissing(const std::vector<int> &rows);
	QWidget *TipParent() const;
	// The table into the play-list file's data under the scene's name.
	void StoreTable();
	// Writes the file; a failure is told to the host (once until a save works again).
	void SaveMediaData();

	QWidget *mainWindow;
	MediaManagerHost *host;
	Ui::MediaManagerDialog *ui;
	MediaPlayList list;
	MediaPlayListModel *model;
	MediaRowDrag *rowDrag;
	// The scene's media state, fetched by LoadSceneMedia and used once.
	QString playingPath;
	bool playingFlag = false;
};
