#pragma once

#include <QPersistentModelIndex>
#include <QWidget>

class QHBoxLayout;
class QPushButton;
class QStackedWidget;
class QToolButton;

// The operation cell of a play-list row: play/stop (only for an existing file) and delete,
// which asks first in place: the delete button gives way to Confirm and Cancel.
class ActionItemWidget : public QWidget
{
	Q_OBJECT

public:
	// item: the row's index in the play-list's model; it follows the row when rows move.
	ActionItemWidget(QWidget *parent, const QModelIndex &item, bool fileExists);

	bool FileExists() const { return fileExists; }
	QModelIndex Item() const { return item; }

	QToolButton *playButton = nullptr;
	QToolButton *deleteButton = nullptr;
	// Made with their page when the delete button is first clicked: most rows are never
	// deleted, and each widget costs the adding of a file some time.
	QPushButton *confirmButton = nullptr;
	QPushButton *cancelButton = nullptr;
	// The delete button's cell: made with the confirmation's page.
	QStackedWidget *stack = nullptr;

signals:
	void signalPlay(const QModelIndex &item, bool play);
	void signalDelete(const QModelIndex &item);

private:
	void MakeConfirmPage();

	QHBoxLayout *cellLayout = nullptr;
	QPersistentModelIndex item;
	bool fileExists;
};
