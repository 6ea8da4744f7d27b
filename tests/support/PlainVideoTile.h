#pragma once

#include <QString>
#include <QWidget>

#include <sys/types.h>

class QLabel;

// A video tile as plain Qt makes one, for the benchmarks' baselines: a native window that
// something else draws the picture into, painted with a plain fill while there is none,
// and over it a native child window in the tile's layout with the participant's name
// (elided to the tile's width), an access label, a level icon and a row of push buttons,
// kept to those by an X shape (without a compositor a window's clear pixels would cover
// the picture). The buttons show only while the pointer is over the tile.
class PlainVideoTile : public QWidget
{
public:
	PlainVideoTile(const QString &name, int buttons, QWidget *parent = nullptr);

	// Shows the buttons when the pointer (its place on the screen) is over the tile.
	void ShowButtonsIfHovered(const QPoint &cursor);

protected:
	void paintEvent(QPaintEvent *event) override;

private:
	class Overlay;
	Overlay *overlay;
};

// The pid of the X server of $DISPLAY, read from its lock file; -1 when there is none.
pid_t DisplayServerPid();
// Waits until the X server has handled every request the program sent it so far.
void SyncWithDisplayServer();
