#pragma once

#include <QWidget>

class QLabel;
class QMovie;

// The file cell of a play-list row: the file's name (elided, the whole name as its tool
// tip) and, for a missing file, a note; the name's "status" ("stop", "play", "disable")
// gives its look in the theme, and a small animation runs beside it while it plays.
class MediaItemWidget : public QWidget
{
	Q_OBJECT

public:
	MediaItemWidget(QWidget *parent, const QString &fileName, bool fileExists);

	// Only for an existing file.
	void SetStatus(bool playing);

	// The note or the animation beside the name; made when there is one to show (each
	// widget costs the adding of a file some time).
	QLabel *playLabel = nullptr;
	QLabel *mediaLabel = nullptr;

private:
	void MakePlayLabel();

	bool fileExists;
};
