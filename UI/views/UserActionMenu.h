#pragma once

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>

#include <enginekit/LiveEngineUser.h>

#include <functional>

class QPoint;
class QWidget;

// What the host does to a participant from the participant list: the action menu of a
// row's more button (main view, mutes, rights, forbid to speak, kick) and the row's connect
// button (accept or end a connection). Every action is a call into the room client; the
// list changes only when the room reports the result.
class UserActionMenu : public QObject
{
	Q_OBJECT

public:
	// parent: the list, which the menu pops up over.
	explicit UserActionMenu(QWidget *parent);

	// Fills the menu ("controlMenu") with the entries for the user's row: none unless
	// the local user is the host and the user's role is neither 0 nor 6. Returns the menu,
	// which may be empty; null before the first build that applied.
	QMenu *Build(const SharedUserPtr &user);
	// Builds the menu and runs it at the global position, unless it is empty.
	void Open(const SharedUserPtr &user, const QPoint &globalPos);
	QMenu *Menu() const { return actionMenu; }

	// The connect button: connected (the button shows "LeaveConnect") ends the user's
	// connection, else it invites the user unless the room's connect limit is reached.
	// False when the limit refused it.
	bool ClickPermit(const SharedUserPtr &user, bool connected);

	// Asks the host to confirm, then kicks the user.
	static void ConfirmKick(const SharedUserPtr &user);

private:
	void AddMenuAction(const QString &text, std::function<void()> action);
	void AddDisabledEntry(const QString &text);
	void AddCdnEntries(const SharedUserPtr &user);
	void AddLocalEntries(const SharedUserPtr &user);
	void AddRemoteEntries(const SharedUserPtr &user);
	void AddKickAndForbid(const SharedUserPtr &user);

	QWidget *owner;
	QPointer<QMenu> actionMenu;
};
