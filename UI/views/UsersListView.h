#pragma once

#include "PermitState.h"
#include "UsersListItem.h"

#include <QColor>
#include <QListView>
#include <QPersistentModelIndex>
#include <QPointer>

#include "EngineMetaTypes.h"

#include <enginekit/LiveEngineUser.h>

#include <string>
#include <unordered_map>

class QMovie;
class QStandardItem;
class QStandardItemModel;
class UserActionMenu;
class UserSortFilterProxyModel;

// The participant list: one painted row per room user, in the engine's order, filtered by
// the user search. It follows the room through the hub's events and re-reads the user
// record on every refresh; a refresh is one data change of the user's row. The host acts
// on a row through its connect button and its more button (UserActionMenu).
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

	QStandardItemModel *SourceModel() const { return sourceModel; }
	UserSortFilterProxyModel *ProxyModel() const { return proxyModel; }
	UserActionMenu *ActionMenu() const { return actionMenu; }

	void SetSearchMode(bool on);
	void RefreshUserRow(const SharedUserPtr &user);

	// The row of a view index as it is painted now; the row's connect controls take the
	// user's current state first.
	UsersListItem PaintedItem(const QModelIndex &index, const QRect &rect);
	// The same for the user's row, placed where the view shows it (an empty rectangle when
	// the row is not shown).
	UsersListItem ItemOfUser(const SharedUserPtr &user, QRect *rowRect = nullptr);
	QModelIndex IndexOfUser(const SharedUserPtr &user) const;
	// Where the pointer is, for the painting of hovered and pressed buttons.
	bool IsHovered(const QModelIndex &index, UsersListItem::Part part) const;
	bool IsPressed(const QModelIndex &index, UsersListItem::Part part) const;
	// The connecting animation's frame; null while no row shows the animation.
	QPixmap ConnectingFrame() const;
	// True while the animation exists (only while a row shows it).
	bool HasConnectingAnimation() const { return !connectingMovie.isNull(); }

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
	bool viewportEvent(QEvent *event) override;
	void mouseMoveEvent(QMouseEvent *event) override;
	void mousePressEvent(QMouseEvent *event) override;
	void mouseReleaseEvent(QMouseEvent *event) override;
	void leaveEvent(QEvent *event) override;
	void resizeEvent(QResizeEvent *event) override;

private:
	UsersListItem::Part PartAt(const QPoint &point, QModelIndex *index);
	void SetHover(const QModelIndex &index, UsersListItem::Part part);
	void UpdateConnectingAnimation(bool rowShowsIt);
	void OnConnectingFrame();
	SharedUserPtr UserAt(const QModelIndex &index) const;
	static int LocalRole();

	QStandardItemModel *sourceModel = nullptr;
	UserSortFilterProxyModel *proxyModel = nullptr;
	UserActionMenu *actionMenu = nullptr;
	std::unordered_map<std::string, QStandardItem *> itemsByUserId;
	// Connect controls of the rows that show any; other rows have none.
	std::unordered_map<std::string, PermitState> permitStates;
	QPointer<QMovie> connectingMovie;

	QPersistentModelIndex hoverIndex;
	UsersListItem::Part hoverPart = UsersListItem::NoPart;
	QPersistentModelIndex pressedIndex;
	UsersListItem::Part pressedPart = UsersListItem::NoPart;
};
