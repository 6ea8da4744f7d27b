#pragma once

#include <QString>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QTableWidgetItem;
class QWidget;

// The states a row of the document manager shows.
enum DocRowState { Succeed = 0, Upload = 1, Convert = 2, Download = 3, Failed = 4 };

// The columns of the document manager's table.
enum DocColumn { NameColumn = 0, StatusColumn = 1, OperationColumn = 2 };

// One row of the document manager's table: the document's local path and conversion type,
// and the widgets of its status and operation cells. The dialog owns one per row.
struct DocRowRecord {
	int statusState = -1;
	int operationState = -1;
	QString path;
	QString conversionType;
	QLabel *statusText = nullptr;
	QLabel *statusIcon = nullptr;
	QWidget *operationPage0 = nullptr;
	QWidget *operationPage1 = nullptr;
	QStackedWidget *operationStack = nullptr;
	QPushButton *deleteButton = nullptr;
	QPushButton *applyButton = nullptr;
	QPushButton *retryButton = nullptr;
	QPushButton *confirmButton = nullptr;
	QPushButton *cancelButton = nullptr;
	QTableWidgetItem *nameItem = nullptr;
	// The page images could not all be fetched: Retry fetches them again instead of
	// uploading the file.
	bool pagesFailed = false;
	// The service has been asked to delete the document.
	bool deleting = false;

	// The cells. Name: the file name elided in the middle to the column, with an "animate"
	// badge; status: icon and text; operation: Apply, Retry, Delete, and OK, Cancel.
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
	// What the pipeline's events mean for the row: bytes uploaded (nothing for a total of
	// 0), the upload's result code, and the conversion's code, true while it is awaited.
	void ShowUploadProgress(long long bytes, long long total);
	void ShowUploadResult(int code);
	bool ShowConversion(int code, const QString &content);

	// The table's columns, header and rows as the document manager shows them.
	static void SetUpTable(QTableWidget *table, int operationColumnWidth);

	static constexpr int NameColumnWidth = 304;
	static constexpr int StatusColumnWidth = 260;
	static constexpr int RowHeight = 48;
};
