#pragma once

#include "BasicTips.h"
#include "DocTableModel.h"

#include <QDialog>
#include <QHash>
#include <QPersistentModelIndex>
#include <QString>

#include <memory>
#include <string>
#include <vector>

class ConversionWatch;
struct DocRowRecord;
class FileMd5Worker;
class QTableView;
class QTimer;
class ToolTipWidget;

namespace Ui
{
class DocManagerDialog;
}

// The channel's cloud documents: the host adds files (the add button or a drop), follows
// their upload, conversion and page download in a table, retries what failed, deletes
// documents after a confirmation in place, refreshes the list and applies a document,
// which fetches its pages for the live and hides the dialog. The dialog does no network
// work itself: it calls the room client and follows the hub's document events. A file's
// MD5, which names it at the service, is read off the GUI thread. The table is a view of
// the documents (DocTableModel) whose rows get their widgets as they come into view, and
// documents announced in a burst join it together, so a channel of thousands of documents
// opens at once. GUI thread.
class DocManagerDialog : public QDialog
{
	Q_OBJECT

public:
	explicit DocManagerDialog(QWidget *parent);
	~DocManagerDialog() override;

	// A local file to upload: refused with a toast when it is no document, empty or
	// unreadable, or already in the table.
	void AddDocumentFile(const QString &path);

	QTableView *Table() const;
	DocTableModel *Model() const { return model; }
	// The document's record; its widgets exist while its row has come into view.
	const DocRowRecord *Row(const QString &fileId) const;
	const QString &AppliedFileId() const { return appliedFileId; }
	// A file's MD5 is being read (the add button says so).
	bool IsReadingFiles() const;
	// How long a conversion may take before its row offers a retry (15 minutes unless
	// changed).
	static void SetConversionTimeoutMs(int ms);

	static constexpr int FileIdRole = DocTableModel::FileIdRole;
	static constexpr int FilePathRole = DocTableModel::FilePathRole;
	static constexpr int DocTypeRole = DocTableModel::DocTypeRole;

public slots:
	void on_addButton_clicked();
	void on_refreshButton_clicked();
	void on_moreButton_clicked(bool checked);
	void OnUpdateListComplete(int code, QString result);
	void OnAddDocument(QString fileName, QString fileId, QString docType, bool waitConvert);
	void OnRemoveDocument(QString fileId);
	void OnUploadProcess(QString fileId, qlonglong byte, qlonglong totalByte);
	void OnUploadComplete(QString fileId, int code, QString content);
	void OnTranfromComplete(QString fileId, int code, QString content);
	void OnDownloadProcess(QString fileId, int index, int total);
	void OnLoadDocument(QString content);

protected:
	void showEvent(QShowEvent *event) override;
	bool eventFilter(QObject *watched, QEvent *event) override;
	void dragEnterEvent(QDragEnterEvent *event) override;
	void dropEvent(QDropEvent *event) override;

private:
	// A record of the document, known by its id from now on.
	std::unique_ptr<DocRowRecord> MakeRecord(const QString &fileId, const QString &path,
						 const QString &type, int state);
	// A new record, at the top of the table once the event loop turns (with the others
	// added until then).
	DocRowRecord *AddDocumentRow(const QString &fileId, const QString &path,
				     const QString &type, int state, bool warn);
	void AddWaitingRows();
	// The next rowsPerTurn documents the dialog found at its opening, at the bottom.
	void AddListedRows();
	bool HasRow(const QString &fileId) const;
	DocRowRecord *Find(const QString &fileId) const;
	void ClearTable();
	// The rows in view get the widgets of their cells (the placeholder row its label).
	void MakeVisibleRowWidgets();
	void MakeRowWidgets(int row);
	void ScrollToRecord(const DocRowRecord *record);
	void ShowTip(const char *key, TipLevel level);
	void OnFileRead(const QString &path, const QString &type, const QString &md5);
	void UpdateBusy();
	void StartApply(const QString &fileId);
	void FinishApply(const QString &fileId);
	void OnApply(const QString &fileId);
	void OnRetry(const QString &fileId);
	void OnDeleteConfirmed(const QString &fileId);
	void WatchConversion(DocRowRecord *record, bool waiting);
	void OnConversionTimedOut(const QString &fileId);

	Ui::DocManagerDialog *ui;
	ToolTipWidget *animationTip = nullptr;
	QTimer *refreshTimer = nullptr;
	QString appliedFileId;
	DocTableModel *model = nullptr;
	// Every document listed, by id; those not in the table yet wait in order of coming.
	QHash<QString, DocRowRecord *> rows;
	std::vector<std::unique_ptr<DocRowRecord>> waitingRows;
	bool addQueued = false;
	// The documents the room client held at the opening, the oldest first, not in the
	// table yet.
	struct ListedRow {
		std::string fileId;
		std::string fileName;
		std::string docType;
		bool waitConvert;
	};
	std::vector<ListedRow> listedRows;
	// The rows whose cells have widgets now, and the wait before rows that came get theirs.
	std::vector<QPersistentModelIndex> rowsWithWidgets;
	QTimer *rowWidgetTimer = nullptr;
	static const size_t rowsPerTurn = 100;
	FileMd5Worker *md5Worker = nullptr;
	ConversionWatch *conversions = nullptr;
};
