/*
 * Passes each event straight to the stored callback, whose true swallows it.
 */
#include "OBSEventFilter.h"

bool OBSEventFilter::eventFilter(QObject *watched, QEvent *event)
{
	return filter(watched, event);
}
