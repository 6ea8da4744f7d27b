#pragma once

#include <QObject>
#include <QString>

class QTimer;

// For tests that drive the program from outside, as a user does, with the X pointer and
// keyboard: where the shown widgets are. Only when KORVO_WIDGET_GEOMETRY names a file does
// the program keep it up to date, a few times a second, one line per shown widget that has
// an object name (and per action of an open menu):
//   <window class> <object name> <class> <x> <y> <width> <height> <text>
// in screen coordinates, the text being a button's, label's, line edit's, combo box's or
// action's own (or empty). The file is replaced whole, never seen half written. GUI thread.
class WidgetGeometryReport : public QObject
{
	Q_OBJECT

public:
	// Starts the report when the environment asks for one.
	static void InstallIfAsked(QObject *parent);

private:
	WidgetGeometryReport(const QString &path, QObject *parent);
	void Write();

	QString path;
	QByteArray written;
	QTimer *timer;
};
