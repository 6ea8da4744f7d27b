#pragma once

#include <obs.hpp>

class QPoint;
class QWidget;

// The preview's menu for its selected scene item: to the top, turn by 90 degrees, centre,
// stretch over the canvas, back to its own size, and delete after a confirmation. Each
// action holds its own reference to the item, so an item removed meanwhile stays valid
// until the menu goes. Runs modally at the global position. GUI thread.
void ExecPreviewItemMenu(QWidget *window, obs_sceneitem_t *item, const QPoint &globalPos);
