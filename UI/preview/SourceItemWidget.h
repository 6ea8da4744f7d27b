#pragma once

#include "EngineMetaTypes.h"

#include <QWidget>

#include <obs.hpp>

#include <atomic>

class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;

// The widget of one row of the panel's lists. An item row shows a scene item: visibility
// and lock buttons, its title and a menu button that unfolds an action strip under the row
// (move to top, centre, stretch, reset size, delete with confirmation); it follows the
// item's visibility and lock through its scene's signals. A scene row shows the scene's
// title, renamed by a double click, and a delete button with confirmation. GUI thread,
// except the scene signal handlers.
class SourceItemWidget : public QWidget
{
	Q_OBJECT

	friend class SourceItemDelegate;

public:
	// An item row.
	SourceItemWidget(OBSSceneItem item, QListWidget *list);
	// A scene row.
	SourceItemWidget(OBSSource sceneSource, QListWidget *list);
	~SourceItemWidget() override;

	// Folds the action strip back to its first page and hides it.
	void HideActions();
	// The title in the colour of a selected row, or of the others.
	void ShowSelected(bool selected);
	// The panel takes the row out of its list: the row lets go of the scene's signals, the
	// item and the source at once, and the widget itself goes with the event loop's next
	// turn (it may be the one whose button asked for the removal).
	void ReleaseHandles();

	obs_sceneitem_t *Item() const { return item; }
	obs_source_t *Source() const { return source; }

	QSize sizeHint() const override;
	// The height of a row whose strip is folded.
	static int CollapsedHeight();

public slots:
	void OnRemoveItem();
	void OnVisibleItem(bool visible);
	void OnEditFinished();
	void OnMoveToTop();
	void OnCenterToScreen();
	void OnStretchToScreen();
	void OnResetSize();
	void SourceEnabled(bool enabled);
	void SourceLocked(bool locked);

protected:
	bool event(QEvent *event) override;
	void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
	void BuildItemRow();
	void BuildSceneRow();
	// The action strip, built on first use and hidden until shown.
	QStackedWidget *Actions();
	void BuildItemActions();
	void BuildSceneActions();
	QWidget *BuildConfirmPage();
	QPushButton *AddStripButton(QWidget *page, const char *name, const char *textKey,
				    QSize minimum);
	void ShowTitle(const QString &title);
	// Shows the title elided to its width in the edit's font; a row not shown yet shows it
	// once it is.
	void ElideTitle();
	void ToggleActions();
	// Makes this row the current row of its list.
	void MakeCurrent();
	// The list item's height follows the action strip.
	void UpdateRowSize();
	void SetVisibleToolTip(bool visible);
	void SetLockToolTip(bool locked);
	bool IsSceneRow() const { return delSceneBtn != nullptr; }
	void ConnectSceneSignals();
	// Once, from whichever thread asks first.
	void DisconnectSceneSignals();
	// Every handler, whether or not they were disconnected before.
	void DropSceneSignals();
	void FollowSceneOrder();

	// Scene signal handlers, on the thread that changed the scene.
	static void OnItemVisible(void *data, calldata_t *params);
	static void OnItemLocked(void *data, calldata_t *params);
	static void OnItemRemove(void *data, calldata_t *params);
	static void OnSceneRemove(void *data, calldata_t *params);

	OBSSceneItem item;
	OBSSource source;
	// What the scene signal handlers compare and disconnect from; set at construction and
	// never changed, so the handlers read them from any thread.
	obs_sceneitem_t *signalItem = nullptr;
	obs_source_t *signalScene = nullptr;
	// Holds the scene's source while its signals are connected.
	OBSSource sceneSource;
	// The full title of the row; the edit shows it elided.
	QString title;
	QLineEdit *nameEdit = nullptr;
	QPushButton *delSceneBtn = nullptr;
	QPushButton *deleteButton = nullptr;
	QPushButton *menuButton = nullptr;
	QPushButton *visibleButton = nullptr;
	QPushButton *lockButton = nullptr;
	// The strip under the row; null until first opened.
	QStackedWidget *actionStack = nullptr;
	std::atomic<bool> signalsDisconnected{false};
	QListWidget *list = nullptr;
	// The row's index, written by the delegate's size hint.
	int row = 0;
	bool selectedStyle = false;
};
