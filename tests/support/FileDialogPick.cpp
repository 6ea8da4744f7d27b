/*
 * Answers a file dialog from a repeating 20 ms timer, which also fires inside the dialog's own
 * event loop while the code that opened it is blocked. The call returns at once, so it has to come
 * before the action that opens the dialog.
 */
#include "FileDialogPick.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

void PickInNextFileDialog(const QString &path, QStringList *filters)
{
	auto *timer = new QTimer(qApp);
	auto *clock = new QElapsedTimer();
	clock->start();
	QObject::connect(timer, &QTimer::timeout, [timer, clock, path, filters]() {
		QFileDialog *dialog = nullptr;
		for (QWidget *widget : QApplication::topLevelWidgets())
			if (auto *found = qobject_cast<QFileDialog *>(widget))
				if (found->isVisible())
					dialog = found;
		const bool late = clock->elapsed() > 20000;
		if (dialog && late) {
			ADD_FAILURE() << "the file dialog took no file";
			dialog->reject();
		} else if (dialog) {
			if (filters)
				*filters = dialog->nameFilters();
			dialog->selectFile(path);
			if (auto *name = dialog->findChild<QLineEdit *>("fileNameEdit"))
				name->setText(path);
			// accept is protected in QFileDialog but public in QDialog; the virtual call still
			// reaches the file dialog's own version.
			static_cast<QDialog *>(dialog)->accept();
		}
		if ((dialog && !dialog->isVisible()) || late) {
			timer->stop();
			// Deleted later because this runs in the timer's own signal; once stopped it no longer
			// touches the clock freed below.
			timer->deleteLater();
			delete clock;
		}
	});
	timer->start(20);
}
