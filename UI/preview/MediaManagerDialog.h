#pragma once

#include <QDialog>
#include <QSet>
#include <QString>

#include <obs.hpp>

#include <string>

class ActionItemWidget;
class MediaItemWidget;
class MediaManagerHost;
class MediaRowDrag;
class QTableWidget;
class QTableWidgetItem;

namespace Ui
{
class MediaManagerDialog;
}

// The media play-list: per scene, the files its media item plays and the play mode
// (0 single, 1 repeat, 2 order, 3 circle). Files are added with the add button or by
// dropping them on the dialog; a file beyond 1920 x 1200, 31 fps or 10485760 bit/s is added
// only after the user agrees. Rows play or stop the scene's media item through the main
// window (MediaManagerHost), are deleted after a confirmation in place and reordered by
// dragging. All scenes' lists of one account live in one file, written whenever the dialog
// is hidden (however it was closed) and when it goes. GUI thread.
class MediaManagerDialog : public QDialog
{
	Q_OBJECT

public:
	MediaManagerDialog(QWidget *parent, const std::string &account);
	~MediaManagerDialog() override;

	// Fills the table for the main window's current scene; called before every showing.
	// The same scene as last time keeps its rows and only takes the play state again.
	void LoadSceneMedia();

	int GetPlayMode() const { return playMode; }
	void SetPlayMode(int mode);
	// The media item's play state, shown on the current row.
	void SetPlayingStatus(bool playing);
	// The current row's file has ended: plays the next playable row by the play mode.
	void PlayNext();

	QTableWidget *Table() const;
	// The play-list file; empty when the account gives none.
	const std::string &FilePath() const { return filePath; }

public slots:
	void on_addButton_clicked();
	void on_clearButton_clicked();
	void OnPlayItem(QTableWidgetItem *item, bool play);
	void OnDeleteItem(QTableWidgetItem *item);

protected:
	bool eventFilter(QObject *watched, QEvent *event) override;
	void hideEvent(QHideEvent *event) override;
	void dragEnterEvent(QDragEnterEvent *event) override;
	void dropEvent(QDropEvent *event) override;

private:
	friend class MediaRowDrag;

	void AddItem(const QString &path, bool probe);
	bool ProbeMedia(const QString &path);
	void ClearTable();
	void AddPlaceholderRow();
	bool IsListEmpty() const;
	// The two cell widgets of a row whose items are in place. Rows get them when they come
	// into view, so a long list is built as fast as its items.
	void MakeRowWidgets(int row);
	void MakeVisibleRowWidgets();
	bool RowFileExists(int row) const;
	void ShowRowPlaying(int row, bool playing);
	MediaItemWidget *MediaAt(int row) const;
	ActionItemWidget *ActionAt(int row) const;
	int CurrentRow() const;
	// The table into the media data under the scene's name, then the file written.
	void StoreTable();
	void SaveMediaData();

	QTableWidgetItem *currentItem = nullptr;
	// What the current row shows: playing or not.
	bool currentPlaying = false;
	QWidget *mainWindow;
	MediaManagerHost *host;
	QString playingPath;
	bool playingFlag = false;
	std::string sceneName;
	OBSDataAutoRelease mediaData;
	Ui::MediaManagerDialog *ui;
	std::string account;
	std::string filePath;
	int playMode = 0;
	MediaRowDrag *rowDrag;
	// The paths of the rows, for the duplicate check.
	QSet<QString> rowPaths;
};
