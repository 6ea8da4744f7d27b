#pragma once

#include <obs.h>

class QWidget;

// The play-list's mode button of the media panel and of the player bar: 0 single, 1 repeat,
// 2 order, 3 circle, in the button's property "mode" (the theme draws by it). GUI thread.

// Shows the mode (others count as 0): the property and the tool tip.
void ShowPlayMode(QWidget *button, int mode);
// A click: the next mode (0 after 3) is shown, stored in the play-list through the main
// window, and sets the media source's looping: on for repeat, off for order, as it is for
// single and circle.
void StepPlayMode(QWidget *button, proc_handler_t *procedures);
