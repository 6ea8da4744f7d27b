/*
 * Builds a context menu for one scene item and runs it until it closes. Each entry pairs a text
 * key with a function on the item, and AddItemAction ties the two together, so a new entry needs
 * one more call.
 */
#include "PreviewItemMenu.h"
#include "BasicMsgBox.h"
#include "OBSApp.h"

#include <QAction>
#include <QMenu>
#include <QPoint>

#include <enginekit/ItemGeometry.h>

#include <functional>

namespace
{

void AddItemAction(QMenu &menu, const char *textKey, obs_sceneitem_t *item,
		   std::function<void(obs_sceneitem_t *)> apply)
{
	QAction *action = menu.addAction(QTStr(textKey));
	action->setShortcut(QKeySequence());
	// The handler captures this counted reference by value; the raw pointer alone would not keep
	// the item alive.
	OBSSceneItem held = item;
	QObject::connect(action, &QAction::triggered, &menu, [held, apply]() { apply(held); });
}

} // namespace

void ExecPreviewItemMenu(QWidget *window, obs_sceneitem_t *item, const QPoint &globalPos)
{
	QMenu menu(window);
	menu.setObjectName("displayMenu");
	AddItemAction(menu, "Basic.SourceItemWidget.MoveTop", item,
		      [](obs_sceneitem_t *target) { MoveItemOrder(target, OBS_ORDER_MOVE_TOP); });
	AddItemAction(menu, "Basic.SourceItemWidget.Rotate", item, [](obs_sceneitem_t *target) {
		// Added to the rotation the item has when the entry is chosen, so repeated use turns it
		// further.
		SetItemRotateAliginTL(target, GetItemRotate(target) + 90.0f);
	});
	AddItemAction(menu, "Basic.SourceItemWidget.Center", item,
		      [](obs_sceneitem_t *target) { CenterToScreen(target); });
	AddItemAction(menu, "Basic.SourceItemWidget.Stretch", item,
		      [](obs_sceneitem_t *target) { StretchToScreen(target, OBS_BOUNDS_STRETCH); });
	AddItemAction(menu, "Basic.SourceItemWidget.Reset", item,
		      [](obs_sceneitem_t *target) { ResetItemSize(target); });
	AddItemAction(
	    menu, "Basic.SourceItemWidget.Delete", item, [window](obs_sceneitem_t *target) {
		    // Any answer but 1 leaves the item in place.
		    if (BasicMsgBox::ShowConfirm(window, QTStr("Basic.MsgBox.ConfirmRemove"),
						 QTStr("OK"), QTStr("Cancel")) == 1)
			    obs_sceneitem_remove(target);
	    });
	// Blocks until the menu closes, which is why the menu can live on the stack.
	menu.exec(globalPos);
}
