#pragma once

class QFrame;
class QVBoxLayout;
class QWidget;
class UsersTabWidget;

// What the mode windows build or ask alike, beyond the common frame: the band of the
// selected source's property panel, the question before closing while live and the users
// tabs of an output mode. GUI thread.
namespace ModeWindowParts
{

// The band under the preview that holds one property panel; it keeps its place with or
// without a panel, so the canvas above it never moves when the selection changes. Appended
// to the centre layout; returns the band's own layout.
QVBoxLayout *AddPropertyFrame(QWidget *window, QVBoxLayout *centerLayout, QFrame **frame);
// While the engine is live, asks whether to finish the broadcast; on yes the room's class
// is finished. True when the window may close.
bool ConfirmCloseWhileLive(QWidget *window);
// Record mode keeps only the sources tab; the other modes show the room's tabs as the
// sign-in allows.
void ShowUsersTabsForMode(UsersTabWidget *tabs, int mode);

} // namespace ModeWindowParts
