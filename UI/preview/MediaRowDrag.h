#pragma once

#include "MediaPlayListModel.h"

#include <QObject>

class MediaManagerDialog;
class QDropEvent;
class QMouseEvent;

// Reorders the play-list's rows by dragging (the events of the table's viewport): a press
// on a row with a file starts a drag of that row at once, with the row's data from the
// model (its row and column under the play-list's own MIME type) and its file name as the
// picture; a drop of such a drag on another row moves the dragged row after it
// (downwards) or before it (upwards). Other drops, such as files from a file manager, go
// on to the dialog. GUI thread.
class MediaRowDrag : public QObject
{
	Q_OBJECT

public:
	static constexpr const char *kMimeType = MediaPlayListModel::kRowMimeType;

	explicit MediaRowDrag(MediaManagerDialog *dialog);

	// Moves row `from` to the place of a drop on row `to`; false when nothing moves.
	bool MoveRow(int from, int to);

	// The dialog's filter of the table's viewport passes its events on here.
	bool eventFilter(QObject *watched, QEvent *event) override;

private:
	void StartDrag(QMouseEvent *event);
	bool Drop(QDropEvent *event);

	MediaManagerDialog *dialog;
};
