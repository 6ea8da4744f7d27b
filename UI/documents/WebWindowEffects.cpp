/*
 * Draws attention to windows and places dialogs over them. The shake animates the widget's "pos"
 * property, and the flash uses the desktop's own alert. Placement is left to the main window if it
 * is a FloatingPageHost; otherwise the dialog is centred on a screen.
 */
#include "WebWindowEffects.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include "FloatingPageHost.h"
#include "OBSApp.h"

void ShakeWindow(QWidget *window)
{
	if (!window)
		return;
	static const int offsets[][2] = {{-2, -2}, {2, 2},   {-2, 2}, {2, -2}, {-2, -2}, {2, 2},
					 {-2, 2},  {2, -2}, {-2, -2}, {2, 2},  {-2, -2}};
	const QString name = QStringLiteral("shakeAnimation");
	for (auto *running :
	     window->findChildren<QPropertyAnimation *>(name, Qt::FindDirectChildrenOnly)) {
		if (running->state() == QAbstractAnimation::Running)
			return;
	}
	const QPoint origin = window->geometry().topLeft();
	auto *animation = new QPropertyAnimation(window, "pos", window);
	animation->setObjectName(name);
	animation->setDuration(300);
	animation->setLoopCount(1);
	for (int i = 0; i <= 10; ++i) {
		// Eleven keys, one per table row, spread over the 300 ms: i = 3 puts the widget at origin
		// + (2, -2) after 90 ms.
		animation->setKeyValueAt(i / 10.0,
					 origin + QPoint(offsets[i][0], offsets[i][1]));
	}
	animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void FlashMainWindow()
{
	QWidget *mainWindow = App()->GetMainWindow();
	if (mainWindow)
		QApplication::alert(mainWindow, 400);
}

void ShowOverMainWindow(QWidget *dialog)
{
	ShowOverWindow(dialog, App()->GetMainWindow());
}

void ShowOverWindow(QWidget *dialog, QWidget *mainWindow)
{
	// The cast of a null window gives null too, so that case falls through to the primary screen.
	if (auto *host = dynamic_cast<FloatingPageHost *>(mainWindow)) {
		host->LayoutWebView(dialog);
		return;
	}

	QScreen *screen = mainWindow ? mainWindow->screen() : QGuiApplication::primaryScreen();
	if (screen) {
		dialog->setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter,
							dialog->size(), screen->availableGeometry()));
	}
	dialog->show();
}
