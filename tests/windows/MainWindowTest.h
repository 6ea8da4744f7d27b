#pragma once

#include "FileDialogPick.h"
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
	// Picks path in the file dialog that the next action opens (PickInNextFileDialog).
	static void ChooseFile(const QString &path) { PickInNextFileDialog(path); }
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
