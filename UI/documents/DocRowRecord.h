#pragma once

#include <QPointer>
#include <QString>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTableView;
class QWidget;

// The states a row of the document manager shows.
enum DocRowState { Succeed = 0, Upload = 1, Convert = 2, Download = 3, Failed = 4 };

// The columns of the document manager's table.
enum DocColumn { NameColumn = 0, StatusColumn = 1, OperationColumn = 2 };

// One document of the document manager's table: its id, local path (or name) and
// conversion type, what its row shows, and the widgets of its cells while it has them
// (the rows in view get them; the table deletes them with their row). The state is kept
// whether or not the widgets exist, and they show it once made.
struct DocRowRecord {
	QString fileId;
	QString path;
	// The name its row shows.
	QString name;
	QString conversionType;
	int statusState = -1;
	// The status text given; empty: the state's own text.
	QString statusGiven;
	int operationState = -1;
	bool applyEnabled = false;
	bool deleteEnabled = true;
	// The delete button asked for a confirmation in place.
	bool confirming = false;
	// The page images could not all be fetched: Retry fetches them again instead of
	// uploading the file.
	bool pagesFailed = false;
	// The service has been asked to delete the document.
	bool deleting = false;

	QPointer<QLabel> statusText;
	QPointer<QLabel> statusIcon;
	QPointer<QWidget> operationPage0;
	QPointer<QWidget> operationPage1;
	QPointer<QStackedWidget> operationStack;
	QPointer<QPushButton> deleteButton;
	QPointer<QPushButton> applyButton;
	QPointer<QPushButton> retryButton;
	QPointer<QPushButton> confirmButton;
	QPointer<QPushButton> cancelButton;

	bool HasWidgets() const { return !statusText.isNull(); }
	// The status text the row shows.
	QString StatusText() const;

	// The cells, made for a row as it comes into view. Name: the file name elided in the
	// middle to the column, with an "animate" badge; status: icon and text; operation:
	// Apply, Retry, Delete, and OK, Cancel. The status and operation cells show the state.
	static QWidget *MakeNameCell(const QString &fileName, bool animated);
	QWidget *MakeStatusCell();
	QStackedWidget *MakeOperationCell();

	// The status text (the state's own text when text is empty) and, when the state
	// changed, its look.
	void SetRowState(int state, const QString &text);
	// Which operations the state offers; only when it changed.
	void SetOperationState(int state);
	// Both.
	void Show(int state, const QString &text);
	void SetApplyEnabled(bool enabled);
	void SetDeleteEnabled(bool enabled);
	void SetConfirming(bool confirm);
	// What the pipeline's events mean for the row: bytes uploaded (nothing for a total of
	// 0), the upload's result code, and the conversion's code, true while it is awaited.
	void ShowUploadProgress(long long bytes, long long total);
	void ShowUploadResult(int code);
	bool ShowConversion(int code, const QString &content);

	// The table's columns, header and rows as the document manager shows them.
	static void SetUpTable(QTableView *table, int operationColumnWidth);

	static constexpr int NameColumnWidth = 304;
	static constexpr int StatusColumnWidth = 260;
	static constexpr int RowHeight = 48;

private:
	// What the state says, into the widgets there are.
	void ShowStatus();
	void ShowOperations();
};
