#pragma once

#include <QWidget>

class QPushButton;
class QStackedWidget;
class QTableWidgetItem;
class QToolButton;

// The operation cell of a play-list row: play/stop (only for an existing file) and delete,
// which asks first in place: the delete button gives way to Confirm and Cancel.
class ActionItemWidget : public QWidget
{
	Q_OBJECT

public:
	ActionItemWidget(QWidget *parent, QTableWidgetItem *item, bool fileExists);

	bool FileExists() const { return fileExists; }
	QTableWidgetItem *Item() const { return item; }

	QToolButton *playButton = nullptr;
	QToolButton *deleteButton = nullptr;
	QPushButton *confirmButton = nullptr;
	QPushButton *cancelButton = nullptr;
	QStackedWidget *stack = nullptr;

signals:
	void signalPlay(QTableWidgetItem *item, bool play);
	void signalDelete(QTableWidgetItem *item);

private:
	QTableWidgetItem *item;
	bool fileExists;
};
