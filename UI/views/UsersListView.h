#pragma once

#include "UsersListItem.h"

#include <QColor>
#include <QListView>
#include <QPersistentModelIndex>

#include "EngineMetaTypes.h"

#include <enginekit/LiveEngineUser.h>

class UserActionMenu;
class UserSortFilterProxyModel;
class UsersListModel;

// The participant list: one painted row per room user, in the engine's order, filtered by
// the user search. The rows come from UsersListModel, which follows the room through the
// hub; the delegate paints them from the model's data and this view only handles input:
// the pointer over the painted buttons, their clicks and the tool tips. The host acts on
// a row through its connect button and its more button (UserActionMenu).
class UsersListView : public QListView
{
	Q_OBJECT
	// Colours of the painted rows, set by the theme.
	Q_PROPERTY(QColor roleColor MEMBER roleColor)
	Q_PROPERTY(QColor masterColor MEMBER masterColor)
	Q_PROPERTY(QColor joinColor MEMBER joinColor)
	Q_PROPERTY(QColor leaveColor MEMBER leaveColor)
	Q_PROPERTY(QColor buttonTextColor MEMBER buttonTextColor)
	Q_PROPERTY(QColor hoverColor MEMBER hoverColor)

public:
	explicit UsersListView(QWidget *parent = nullptr);
	~UsersListView() override;

	UsersListModel *SourceModel() const { return sourceModel; }
	UserSortFilterProxyModel *ProxyModel() const { return proxyModel; }
	UserActionMenu *ActionMenu() const { return actionMenu; }

	void SetSearchMode(bool on);
	void RefreshUserRow(const SharedUserPtr &user);

	// The row of a view index as it is painted now.
	UsersListItem PaintedItem(const QModelIndex &index, const QRect &rect) const;
	// The same for the user's row, placed where the view shows it (an empty rectangle when
	// the row is not shown).
	UsersListItem ItemOfUser(const SharedUserPtr &user, QRect *rowRect = nullptr);
	QModelIndex IndexOfUser(const SharedUserPtr &user);
	// Where the pointer is, for the painting of hovered and pressed buttons.
	bool IsHovered(const QModelIndex &index, UsersListItem::Part part) const;
	bool IsPressed(const QModelIndex &index, UsersListItem::Part part) const;
	// The connecting animation's frame; null while no row shows the animation.
	QPixmap ConnectingFrame() const;
	// True while the animation exists (only while a row shows it).
	bool HasConnectingAnimation() const;

	// Clicks of the painted buttons of the user's row.
	void ClickPermitButton(const SharedUserPtr &user);
	void ClickMoreButton(const SharedUserPtr &user);

	QColor roleColor;
	QColor masterColor;
	QColor joinColor;
	QColor leaveColor;
	QColor buttonTextColor;
	QColor hoverColor;

public slots:
	// The list's events; the model takes them from the hub, these pass them on to it.
	void OnClientLogin();
	void OnAddLiveUser(const SharedUserPtr &liveUser);
	void OnRemoveLiveUser(const SharedUserPtr &liveUser);
	void OnConnectStatusChanged(const SharedUserPtr &liveUser, int status);
	void OnLocalMasterAccess(int level);
	void OnLocalDrawAccess(int level);
	void OnRemoteMasterAccess(const SharedUserPtr &liveUser, int level);
	void OnRemoteDrawAccess(const SharedUserPtr &liveUser, int level);
	void OnNicknameChanged(const SharedUserPtr &liveUser, const QString &nickName);
	void OnForbitSpeak(const SharedUserPtr &liveUser, bool forbit);

protected:
	// Rows are all of one size: a row whose data changed is painted again, and that is all.
	// (The list view would lay every row out again and repaint all that shows.)
	void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
			 const QVector<int> &roles = QVector<int>()) override;
	bool viewportEvent(QEvent *event) override;
	void mouseMoveEvent(QMouseEvent *event) override;
	void mousePressEvent(QMouseEvent *event) override;
	void mouseReleaseEvent(QMouseEvent *event) override;
	void leaveEvent(QEvent *event) override;
	void resizeEvent(QResizeEvent *event) override;

private:
	UsersListItem::Part PartAt(const QPoint &point, QModelIndex *index) const;
	void SetHover(const QModelIndex &index, UsersListItem::Part part);
	static SharedUserPtr UserAt(const QModelIndex &index);
	static int LocalRole();

	UsersListModel *sourceModel = nullptr;
	UserSortFilterProxyModel *proxyModel = nullptr;
	UserActionMenu *actionMenu = nullptr;

	QPersistentModelIndex hoverIndex;
	UsersListItem::Part hoverPart = UsersListItem::NoPart;
	QPersistentModelIndex pressedIndex;
	UsersListItem::Part pressedPart = UsersListItem::NoPart;
};
