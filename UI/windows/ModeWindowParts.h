#pragma once

#include <QPointer>

class BasicPreview;
class QFrame;
class QVBoxLayout;
class QWidget;
class UsersTabWidget;
class ViewContainWidget;

// What the mode windows build or ask alike, beyond the common frame: the band of the
// selected source's property panel, the questions before ending the live and before closing
// while live, the users tabs of an output mode and the stage's tiles over a centre preview.
// GUI thread.
namespace ModeWindowParts
{

// The band under the preview that holds one property panel; it keeps its place with or
// without a panel, so the canvas above it never moves when the selection changes. Appended
// to the centre layout; returns the band's own layout.
QVBoxLayout *AddPropertyFrame(QWidget *window, QVBoxLayout *centerLayout, QFrame **frame);
// While the engine is live, asks whether to finish the broadcast; on yes the room's class
// is finished. True when the window may close.
bool ConfirmCloseWhileLive(QWidget *window);
// Asks whether to end the live, over the window that offered End Live (every window asks
// the same); true for yes. The box is named "endLiveQuestion".
bool ConfirmEndLive(QWidget *window);
// Record mode keeps only the sources tab; the other modes show the room's tabs as the
// sign-in allows.
void ShowUsersTabsForMode(UsersTabWidget *tabs, int mode);
// The stage's tiles over a preview that fills the centre: the old container goes; the
// strip (mode 0) above the preview or the grid (mode 2) with the preview among its tiles
// comes in at the top of the centre layout. Any other mode has no container, and the
// preview goes back into the inner layout.
void RebuildTiles(QPointer<ViewContainWidget> &container, int mode, QVBoxLayout *centerLayout,
		  QVBoxLayout *innerLayout, BasicPreview *preview, QWidget *window);
// Only the strip's height is fixed (stripHeight while it holds more than the preview):
// the preview under it, or the grid, takes the rest of the page through the layout, so
// the window can still be made smaller.
void FitTiles(ViewContainWidget *container, QVBoxLayout *centerLayout, int stripHeight);

} // namespace ModeWindowParts
