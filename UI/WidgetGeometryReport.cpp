/*
 * Polls the visible top-level windows on a timer and saves a text snapshot of where their widgets
 * are. InstallIfAsked creates the object, whose timer then calls Write. Write builds the whole
 * report in memory, compares it with the last one saved and touches the file only when the two
 * differ.
 */
#include "WidgetGeometryReport.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSaveFile>
#include <QTimer>
#include <QWidget>

namespace
{

// A line break inside a text would split its record, as the report holds one record per line.
QString OneLine(QString text)
{
	return text.replace('\n', ' ').replace('\r', ' ');
}

QString TextOf(const QWidget *widget)
{
	if (auto *button = qobject_cast<const QAbstractButton *>(widget))
		return OneLine(button->text());
	if (auto *label = qobject_cast<const QLabel *>(widget))
		return OneLine(label->text());
	if (auto *edit = qobject_cast<const QLineEdit *>(widget))
		return OneLine(edit->text());
	if (auto *combo = qobject_cast<const QComboBox *>(widget))
		return OneLine(combo->currentText());
	return QString();
}

QByteArray Line(const QString &window, const QString &name, const char *className,
		const QRect &rect, const QString &text)
{
	// The text goes in last, so a percent marker in it stays as it is. It also ends the line
	// because it may hold spaces: a reader takes seven fields and treats the rest as text.
	return QString("%1 %2 %3 %4 %5 %6 %7 %8\n")
	    .arg(window, name, className)
	    .arg(rect.x())
	    .arg(rect.y())
	    .arg(rect.width())
	    .arg(rect.height())
	    .arg(text)
	    .toUtf8();
}

} // namespace

void WidgetGeometryReport::InstallIfAsked(QObject *parent)
{
	const QString path = qEnvironmentVariable("KORVO_WIDGET_GEOMETRY");
	// The parent owns the report object and deletes it, which also stops the timer.
	if (!path.isEmpty())
		new WidgetGeometryReport(path, parent);
}

WidgetGeometryReport::WidgetGeometryReport(const QString &path, QObject *parent)
    : QObject(parent), path(path), timer(new QTimer(this))
{
	connect(timer, &QTimer::timeout, this, &WidgetGeometryReport::Write);
	timer->start(150);
}

void WidgetGeometryReport::Write()
{
	QByteArray report;
	for (QWidget *window : QApplication::topLevelWidgets()) {
		if (!window->isVisible())
			continue;
		const QString windowClass = window->metaObject()->className();
		const QString windowName =
		    window->objectName().isEmpty() ? "-" : window->objectName();
		report += Line(windowClass, windowName, window->metaObject()->className(),
			       window->geometry(), OneLine(window->windowTitle()));
		for (QWidget *widget : window->findChildren<QWidget *>()) {
			// A name with a space would shift the fields after it. Child widgets that are windows
			// themselves are skipped here because the outer loop meets them as top-level windows.
			if (widget->objectName().isEmpty() || widget->isWindow() ||
			    !widget->isVisible() || widget->objectName().contains(' '))
				continue;
			// A nested widget's own position is relative to its parent, hence the mapping to
			// screen coordinates.
			report += Line(windowClass, widget->objectName(),
				       widget->metaObject()->className(),
				       QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()),
				       TextOf(widget));
		}
		// Menu actions are not widgets, so findChildren does not return them. Their rectangles are
		// relative to the menu: an action at (4, 30) in a menu at (100, 200) is reported at (104,
		// 230).
		if (auto *menu = qobject_cast<QMenu *>(window))
			for (QAction *action : menu->actions())
				if (action->isVisible() && !action->isSeparator())
					report += Line(windowClass, "action", "QAction",
						       menu->actionGeometry(action).translated(
							   menu->pos()),
						       OneLine(action->text()));
	}
	if (report == written)
		return;
	// QSaveFile puts the new content in place only on commit. The snapshot is remembered only
	// after that succeeds, so a failed save is tried again at the next tick.
	QSaveFile file(path);
	if (file.open(QIODevice::WriteOnly) && file.write(report) == report.size() &&
	    file.commit())
		written = report;
}
