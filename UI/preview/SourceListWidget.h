#pragma once

#include <QListWidget>

#include <obs.h>

class SourceItemWidget;

// The list class of the panel's scene list and source list. In the source list, where
// dragging is on and the mode is internal move, a dragged row is moved in the model and the
// scene is then given the whole order of the list in one step: row 0 is the top of the
// drawing order, so after a drop the item of row r is at scene index count - 1 - r. The
// drag carries a MIME type of its own, so only rows of this list can be dropped.
// Each row gets its widget when it first comes into view, so a long list costs what it
// shows. GUI thread.
class SourceListWidget : public QListWidget
{
	Q_OBJECT

public:
	static const char rowMimeType[];

	explicit SourceListWidget(QWidget *parent = nullptr);

	// Moves the rows so that they show the scene's order; rows of items the scene lacks go
	// to the end. Current row, selection and row widgets move with their rows.
	void FollowSceneOrder(obs_scene_t *scene);
	// Moves the first row holding the item to row count - 1 - sceneIndex; false when no
	// row holds it or it is already there.
	bool MoveItemRow(obs_sceneitem_t *item, size_t sceneIndex);

	// The row's widget, made now when it has none yet.
	SourceItemWidget *MakeRowWidget(QListWidgetItem *row);
	// Gives every row in view its widget.
	void MakeVisibleRowWidgets();
	// While held, no row gets its widget; letting go gives the rows then in view theirs.
	// For rows added in a burst after which the list scrolls: rows that scroll out of
	// view again get no widget, and the list is not laid out again for each row.
	void HoldRowWidgets(bool hold);
	bool RowWidgetsHeld() const { return rowWidgetsHeld; }

protected:
	void mouseDoubleClickEvent(QMouseEvent *event) override;
	void dropEvent(QDropEvent *event) override;
	void startDrag(Qt::DropActions supportedActions) override;
	void updateGeometries() override;
	void scrollContentsBy(int dx, int dy) override;

	QStringList mimeTypes() const override;
	QMimeData *mimeData(const QList<QListWidgetItem *> items) const override;
	bool dropMimeData(int index, const QMimeData *data, Qt::DropAction action) override;

private:
	bool makingRowWidgets = false;
	bool rowWidgetsHeld = false;

	// Moves row from so that it lands at row to.
	void MoveRow(int from, int to);
	// Gives the scene of row 0's item the order of the rows. Refused, with the rows put
	// back in the scene's order, unless the rows hold exactly the scene's items.
	bool WriteSceneOrder();
};
