/*
 * Shows the participant list and turns mouse input on painted rows into button clicks. Room events
 * go to the source model, and the view reads its rows through a filtering proxy. Since rows hold
 * no widgets, each hit test, tooltip and click rebuilds the row's UsersListItem from the current
 * record and asks it which part lies where. A click needs a press and a release on the same button
 * of the same row; it is then handed to the action menu. Indexes used here belong to the proxy, so
 * source rows must be mapped first.
 */
#include "UsersListView.h"

#include "RoomClient.h"
#include "UserActionMenu.h"
#include "UserListItemDelegate.h"
#include "UserSortFilterProxyModel.h"
#include "UsersListModel.h"
#include "WidgetHelpers.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QToolTip>

UsersListView::UsersListView(QWidget *parent)
    : QListView(parent), roleColor(0x9a, 0xa0, 0xae), masterColor(0xf0, 0xb4, 0x29),
      joinColor(0x2f, 0x7c, 0xf6), leaveColor(0xd9, 0x41, 0x3b), buttonTextColor(Qt::white),
      hoverColor(0x34, 0x38, 0x43)
{
	sourceModel = new UsersListModel(this);
	proxyModel = new UserSortFilterProxyModel(this);
	proxyModel->setDynamicSortFilter(true);
	proxyModel->setSourceModel(sourceModel);
	setModel(proxyModel);
	setEditTriggers(QAbstractItemView::NoEditTriggers);
	// Rows are acted on through their buttons; a selected row would mean nothing.
	setSelectionMode(QAbstractItemView::NoSelection);
	setUniformItemSizes(true);
	// Without tracking, move events come only while a button is held, and hovering would go
	// unnoticed.
	setMouseTracking(true);
	actionMenu = new UserActionMenu(this);
}

UsersListView::~UsersListView() = default;

int UsersListView::LocalRole()
{
	// With no local user the role is unknown, so the items show no host controls.
	SharedUserPtr local = RoomClient::LocalUser();
	return local ? local->GetUserRole() : RoleUnknown;
}

void UsersListView::OnClientLogin()
{
	sourceModel->OnClientLogin();
}

void UsersListView::OnAddLiveUser(const SharedUserPtr &liveUser)
{
	// The model also hears this event from the hub itself. It ignores a user already listed, so a
	// second call adds no second row.
	sourceModel->AddUser(liveUser);
}

void UsersListView::OnRemoveLiveUser(const SharedUserPtr &liveUser)
{
	sourceModel->RemoveUser(liveUser);
}

void UsersListView::RefreshUserRow(const SharedUserPtr &user)
{
	// Does nothing for a null or unlisted user; otherwise the row may also move to a new place in
	// the order.
	sourceModel->RefreshUser(user);
}

void UsersListView::OnConnectStatusChanged(const SharedUserPtr &liveUser, int)
{
	RefreshUserRow(liveUser);
}

void UsersListView::OnLocalMasterAccess(int)
{
	RefreshUserRow(RoomClient::LocalUser());
}

void UsersListView::OnLocalDrawAccess(int)
{
	RefreshUserRow(RoomClient::LocalUser());
}

void UsersListView::OnRemoteMasterAccess(const SharedUserPtr &liveUser, int)
{
	RefreshUserRow(liveUser);
}

void UsersListView::OnRemoteDrawAccess(const SharedUserPtr &liveUser, int)
{
	RefreshUserRow(liveUser);
}

void UsersListView::OnNicknameChanged(const SharedUserPtr &liveUser, const QString &)
{
	RefreshUserRow(liveUser);
}

void UsersListView::OnForbitSpeak(const SharedUserPtr &liveUser, bool)
{
	RefreshUserRow(liveUser);
}

void UsersListView::SetSearchMode(bool on)
{
	// One pass of the filter over every row; the rows themselves stay as they are.
	proxyModel->SetSearchMode(on);
}

SharedUserPtr UsersListView::UserAt(const QModelIndex &index)
{
	// An invalid index yields an empty variant and so a null pointer; callers check for that.
	return index.data(UsersListModel::UserRole).value<SharedUserPtr>();
}

QModelIndex UsersListView::IndexOfUser(const SharedUserPtr &user)
{
	// This first puts in any waiting batch, which can shift rows: a plain index taken before the
	// call may be stale after it.
	int row = sourceModel->RowOfUser(user);
	if (row < 0)
		return QModelIndex();
	// A user the filter hides is listed in the source but maps to an invalid index.
	return proxyModel->mapFromSource(sourceModel->index(row));
}

UsersListItem UsersListView::PaintedItem(const QModelIndex &index, const QRect &rect) const
{
	SharedUserPtr user = UserAt(index);
	PermitState permit = index.data(UsersListModel::PermitRole).value<PermitState>();
	UsersListItem item(user, LocalRole(), permit);
	// The role is measured at the delegate's role size and the nickname in the view's own font.
	// Another size would change the role's width and shift the nickname and access icon after it.
	QFont roleFont = font();
	roleFont.setPixelSize(UserListItemDelegate::rolePixelSize);
	item.Layout(rect, fontMetrics(), QFontMetrics(roleFont));
	return item;
}

UsersListItem UsersListView::ItemOfUser(const SharedUserPtr &user, QRect *rowRect)
{
	// For an unlisted or hidden user the item is built from a null user and an empty rectangle, so
	// its more button is not visible.
	QModelIndex index = IndexOfUser(user);
	QRect rect = index.isValid() ? visualRect(index) : QRect();
	if (rowRect)
		*rowRect = rect;
	return PaintedItem(index, rect);
}

bool UsersListView::IsHovered(const QModelIndex &index, UsersListItem::Part part) const
{
	// NoPart is also the resting value of hoverPart, so it is ruled out before the comparison.
	return part != UsersListItem::NoPart && hoverPart == part && hoverIndex == index;
}

bool UsersListView::IsPressed(const QModelIndex &index, UsersListItem::Part part) const
{
	return part != UsersListItem::NoPart && pressedPart == part && pressedIndex == index;
}

QPixmap UsersListView::ConnectingFrame() const
{
	// A null pixmap while no row shows the animation.
	return sourceModel->ConnectingFrame();
}

bool UsersListView::HasConnectingAnimation() const
{
	return sourceModel->HasConnectingAnimation();
}

UsersListItem::Part UsersListView::PartAt(const QPoint &point, QModelIndex *index) const
{
	*index = indexAt(point);
	if (!index->isValid())
		return UsersListItem::NoPart;
	return PaintedItem(*index, visualRect(*index)).PartAt(point);
}

void UsersListView::SetHover(const QModelIndex &index, UsersListItem::Part part)
{
	// Moves within one part end here, without a repaint. Going from the nickname to the more
	// button of the same row passes, as the part differs.
	if (hoverIndex == index && hoverPart == part)
		return;
	if (hoverIndex.isValid())
		viewport()->update(visualRect(hoverIndex));
	hoverIndex = index;
	hoverPart = part;
	if (index.isValid())
		viewport()->update(visualRect(index));
	bool button = part == UsersListItem::PermitPart || part == UsersListItem::MorePart;
	viewport()->setCursor(button ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void UsersListView::mouseMoveEvent(QMouseEvent *event)
{
	QModelIndex index;
	UsersListItem::Part part = PartAt(event->pos(), &index);
	SetHover(index, part);
	QListView::mouseMoveEvent(event);
}

void UsersListView::mousePressEvent(QMouseEvent *event)
{
	// Drops a press whose release never arrived, so it cannot pair with a later one.
	pressedIndex = QPersistentModelIndex();
	pressedPart = UsersListItem::NoPart;
	if (event->button() == Qt::LeftButton) {
		QModelIndex index;
		UsersListItem::Part part = PartAt(event->pos(), &index);
		if (part == UsersListItem::PermitPart || part == UsersListItem::MorePart) {
			pressedIndex = index;
			pressedPart = part;
			viewport()->update(visualRect(index));
			// The base class does not see a press on a button; all other presses go on to it.
			event->accept();
			return;
		}
	}
	QListView::mousePressEvent(event);
}

void UsersListView::mouseReleaseEvent(QMouseEvent *event)
{
	if (event->button() != Qt::LeftButton || pressedPart == UsersListItem::NoPart) {
		QListView::mouseReleaseEvent(event);
		return;
	}
	QModelIndex index;
	UsersListItem::Part part = PartAt(event->pos(), &index);
	// Copied because the pressed state is cleared before the click is acted on; whatever the click
	// sets off then finds no button held.
	UsersListItem::Part pressed = pressedPart;
	// A row removed while the button was held leaves the pressed index invalid.
	bool sameButton = part == pressed && pressedIndex.isValid() && index == pressedIndex;
	if (pressedIndex.isValid())
		viewport()->update(visualRect(pressedIndex));
	pressedIndex = QPersistentModelIndex();
	pressedPart = UsersListItem::NoPart;
	event->accept();
	if (!sameButton)
		return;
	// The user is taken from the index now: the click handlers look the row up again, which may
	// put in a batch and move rows, while the shared pointer stays good.
	SharedUserPtr user = UserAt(index);
	if (pressed == UsersListItem::PermitPart)
		ClickPermitButton(user);
	else
		ClickMoreButton(user);
}

void UsersListView::leaveEvent(QEvent *event)
{
	// No move event follows once the pointer has left, so the last row would stay highlighted.
	SetHover(QModelIndex(), UsersListItem::NoPart);
	QListView::leaveEvent(event);
}

void UsersListView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
				const QVector<int> &roles)
{
	// Passes over QListView's own handler, which would lay the items out again. Rows share one
	// size, so a repaint is enough, and the connecting animation reports a change for its rows
	// with every frame.
	QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

void UsersListView::resizeEvent(QResizeEvent *event)
{
	QListView::resizeEvent(event);
	// Rows are as wide as the visible area, which also narrows when the scroll bar comes.
	if (event->size().width() != event->oldSize().width())
		scheduleDelayedItemsLayout();
}

bool UsersListView::viewportEvent(QEvent *event)
{
	if (event->type() == QEvent::ToolTip) {
		auto *help = static_cast<QHelpEvent *>(event);
		QModelIndex index = indexAt(help->pos());
		QString text;
		if (index.isValid())
			text = PaintedItem(index, visualRect(index)).ToolTipAt(help->pos());
		// Hides a tip still open from another part. Returning true keeps the base class from
		// handling the event as well.
		if (text.isEmpty())
			QToolTip::hideText();
		else
			QToolTip::showText(help->globalPos(), PlainToolTip(text), viewport());
		return true;
	}
	return QListView::viewportEvent(event);
}

void UsersListView::ClickPermitButton(const SharedUserPtr &user)
{
	QRect rect;
	// Worked out afresh, as the user's state may have changed since the row was painted. While the
	// animation stands in for the button, further clicks are ignored.
	UsersListItem item = ItemOfUser(user, &rect);
	if (!user || !item.permit.visible || item.permit.connecting)
		return;
	// On false the row keeps its button and no animation starts.
	if (!actionMenu->ClickPermit(user, item.permit.leave))
		return;
	// The animation stands in the button's place until the room reports the new status.
	sourceModel->ShowConnecting(user);
}

void UsersListView::ClickMoreButton(const SharedUserPtr &user)
{
	QRect rect;
	UsersListItem item = ItemOfUser(user, &rect);
	if (!user || !item.moreVisible)
		return;
	// The menu opens 50 pixels left of the button's lower left corner, in screen coordinates. In a
	// row 300 wide from 0 the button starts at 260, so the menu is placed at 210 before mapping.
	QPoint at = viewport()->mapToGlobal(item.moreRect.bottomLeft()) - QPoint(50, 0);
	actionMenu->Open(user, at);
}
