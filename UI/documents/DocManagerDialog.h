#pragma once

#include "BasicTips.h"

#include <QDialog>
#include <QMap>
#include <QString>

class ConversionWatch;
struct DocRowRecord;
class FileMd5Worker;
class QTableWidget;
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
// MD5, which names it at the service, is read off the GUI thread. GUI thread.
class DocManagerDialog : public QDialog
{
	Q_OBJECT

public:
	explicit DocManagerDialog(QWidget *parent);
	~DocManagerDialog() override;

	// A local file to upload: refused with a toast when it is no document, empty or
	// unreadable, or already in the table.
	void AddDocumentFile(const QString &path);

	QTableWidget *Table() const;
	const DocRowRecord *Row(const QString &fileId) const;
	const QString &AppliedFileId() const { return appliedFileId; }
	// A file's MD5 is being read (the add button says so).
	bool IsReadingFiles() const;
	// How long a conversion may take before its row offers a retry (15 minutes unless
	// changed).
	static void SetConversionTimeoutMs(int ms);

	static constexpr int FileIdRole = Qt::UserRole + 1;
	static constexpr int FilePathRole = Qt::UserRole + 2;
	static constexpr int DocTypeRole = Qt::UserRole + 3;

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
	bool eventFilter(QObject *watched, QEvent *event) override;
	void dragEnterEvent(QDragEnterEvent *event) override;
	void dropEvent(QDropEvent *event) override;

private:
	void AddDocumentRow(const QString &fileId, const QString &path, const QString &type,
			    int state, bool warn);
	bool HasRow(const QString &fileId) const;
	DocRowRecord *Find(const QString &fileId) const;
	void ClearTable(bool showEmpty);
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
	QMap<QString, DocRowRecord *> rows;
	FileMd5Worker *md5Worker = nullptr;
	ConversionWatch *conversions = nullptr;
};
