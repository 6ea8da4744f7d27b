#pragma once

#include "MainWindowFixture.h"
#include "BasicMsgBox.h"
#include "BasicPreview.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <obs.hpp>

// The main window's tests: the fixture with the user's answers to file dialogs and message
// boxes, and what the tests read back of the window.
class MainWindowTest : public MainWindowFixture
{
protected:
	// Picks path in the file dialog that the next action opens. The dialog leaves its name
	// field alone once that field has the focus, which the X server gives it at some moment
	// after it shows: the name goes straight into the field, and the pick is tried again
	// until the dialog has closed (or rejected after a deadline, so a test never hangs).
	static void ChooseFile(const QString &path)
	{
		auto *timer = new QTimer(qApp);
		auto *clock = new QElapsedTimer();
		clock->start();
		QObject::connect(timer, &QTimer::timeout, [timer, clock, path]() {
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
				dialog->selectFile(path);
				if (auto *name = dialog->findChild<QLineEdit *>("fileNameEdit"))
					name->setText(path);
				static_cast<QDialog *>(dialog)->accept();
			}
			if ((dialog && !dialog->isVisible()) || late) {
				timer->stop();
				timer->deleteLater();
				delete clock;
			}
		});
		timer->start(20);
	}
	static void AnswerMessage(QDialogButtonBox::StandardButton button, QString *text = nullptr)
	{
		WhenShown<BasicMsgBox>([button, text](BasicMsgBox *box) {
			if (text)
				*text = box->findChild<QLabel *>("label")->text();
			box->findChild<QDialogButtonBox *>("buttonBox")->button(button)->click();
		});
	}
	QString WriteImage(const QString &name)
	{
		QImage image(64, 48, QImage::Format_RGB32);
		image.fill(QColor(40, 160, 220));
		const QString path = files.filePath(name);
		image.save(path);
		return path;
	}
	QImage GrabPreview() const
	{
		BasicPreview *preview = window->GetPreview();
		return QGuiApplication::primaryScreen()->grabWindow(preview->winId()).toImage();
	}
	static QString KindName(const char *id)
	{
		return QString::fromUtf8(obs_source_get_display_name(id));
	}

	QTemporaryDir files;
};
