#include "UsersListView.h"

#include "EngineEventObserve.h"
#include "RoomClient.h"
#include "UserActionMenu.h"
#include "UserListItemDelegate.h"
#include "UserSortFilterProxyModel.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QMovie>
#include <QResizeEvent>
#include <QStandardItemModel>
#include <QToolTip>

#include <enginekit/LiveCoreEngine.h>

namespace
{

const char *const listEvents[] = {
    "OnClientLogin",       "OnAddLiveUser",     "OnRemoveLiveUser",     "OnConnectStatusChanged",
    "OnLocalMasterAccess", "OnLocalDrawAccess", "OnRemoteMasterAccess", "OnRemoteDrawAccess",
    "OnNicknameChanged",   "OnForbitSpeak",
};

const int refreshRole = Qt::UserRole + 1;

// Shared by every list; each refresh takes the next value.
int refreshSerial = 0;

} // namespace

UsersListView::UsersListView(QWidget *parent)
    : QListView(parent), roleColor(0x9a, 0xa0, 0xae), masterColor(0xf0, 0xb4, 0x29),
      joinColor(0x2f, 0x7c, 0xf6), leaveColor(0xd9, 0x41, 0x3b), buttonTextColor(Qt::white),
      hoverColor(0x34, 0x38, 0x43)
{
	itemsByUserId.reserve(8);
	itemsByUserId.max_load_factor(1.0f);

	sourceModel = new QStandardItemModel(this);
	proxyModel = new UserSortFilterProxyModel(this);
	proxyModel->setDynamicSortFilter(true);
	proxyModel->setSourceModel(sourceModel);
	proxyModel->sort(0, Qt::AscendingOrder);
	setModel(proxyModel);
	setEditTriggers(QAbstractItemView::NoEditTriggers);
	// Rows are acted on through their buttons; a selected row would mean nothing.
	setSelectionMode(QAbstractItemView::NoSelection);
	setUniformItemSizes(true);
	setMouseTracking(true);
	actionMenu = new UserActionMenu(this);

	if (EngineEventObserve *hub = EngineEventObserve::Instance()) {
		for (const char *name : listEvents)
			hub->Subscribe(name, this);
	}
}

UsersListView::~UsersListView()
{
}

int UsersListView::LocalRole()
{
	SharedUserPtr local = RoomClient::LocalUser();
	return local ? local->GetUserRole() : RoleUnknown;
}

void UsersListView::OnClientLogin()
{
	OnAddLiveUser(RoomClient::LocalUser());
}

void UsersListView::OnAddLiveUser(const SharedUserPtr &liveUser)
{
	if (!liveUser)
		return;
	auto found = itemsByUserId.find(liveUser->UserUniqueId());
	if (found != itemsByUserId.end())
		return;
	auto *item = new QStandardItem;
	item->setEditable(false);
	// The record goes in before the row does, so the proxy places the row only once.
	item->setData(QVariant::fromValue(liveUser), Qt::UserRole);
	sourceModel->appendRow(item);
	itemsByUserId.emplace(liveUser->UserUniqueId(), item);
}

void UsersListView::OnRemoveLiveUser(const SharedUserPtr &liveUser)
{
	if (!liveUser)
		return;
	auto found = itemsByUserId.find(liveUser->UserUniqueId());
	if (found == itemsByUserId.end())
		return;
	if (found->second)
		sourceModel->removeRow(found->second->row());
	itemsByUserId.erase(found);
	permitStates.erase(liveUser->UserUniqueId());
	UpdateConnectingAnimation(false);
}

void UsersListView::RefreshUserRow(const SharedUserPtr &user)
{
	if (!user)
		return;
	auto found = itemsByUserId.find(user->UserUniqueId());
	if (found == itemsByUserId.end() || !found->second)
		return;
	found->second->setData(refreshSerial++, refreshRole);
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

SharedUserPtr UsersListView::UserAt(const QModelIndex &index) const
{
	return index.data(Qt::UserRole).value<SharedUserPtr>();
}

QModelIndex UsersListView::IndexOfUser(const SharedUserPtr &user) const
{
	if (!user)
		return QModelIndex();
	auto found = itemsByUserId.find(user->UserUniqueId());
	if (found == itemsByUserId.end() || !found->second)
		return QModelIndex();
	return proxyModel->mapFromSource(found->second->index());
}

UsersListItem UsersListView::PaintedItem(const QModelIndex &index, const QRect &rect)
{
	SharedUserPtr user = UserAt(index);
	int localRole = LocalRole();
	PermitState permit;
	if (user && localRole == RoleMaster) {
		auto found = permitStates.find(user->UserUniqueId());
		if (found != permitStates.end())
			permit = found->second;
		bool active = LiveCoreEngine::GetEngine()->IsActive();
		if (permit.Update(active, user->UserConnectStatus(), user->GuestWait(),
				  user->GetUserRole())) {
			if (permit.IsBlank())
				permitStates.erase(user->UserUniqueId());
			else
				permitStates[user->UserUniqueId()] = permit;
		}
		if (permit.ShowsAnimation())
			UpdateConnectingAnimation(true);
	}
	UsersListItem item(user, localRole, permit);
	QFont roleFont = font();
	roleFont.setPixelSize(UserListItemDelegate::rolePixelSize);
	item.Layout(rect, fontMetrics(), QFontMetrics(roleFont));
	return item;
}

UsersListItem UsersListView::ItemOfUser(const SharedUserPtr &user, QRect *rowRect)
{
	QModelIndex index = IndexOfUser(user);
	QRect rect = index.isValid() ? visualRect(index) : QRect();
	if (rowRect)
		*rowRect = rect;
	return PaintedItem(index, rect);
}

bool UsersListView::IsHovered(const QModelIndex &index, UsersListItem::Part part) const
{
	return part != UsersListItem::NoPart && hoverPart == part && hoverIndex == index;
}

bool UsersListView::IsPressed(const QModelIndex &index, UsersListItem::Part part) const
{
	return part != UsersListItem::NoPart && pressedPart == part && pressedIndex == index;
}

QPixmap UsersListView::ConnectingFrame() const
{
	return connectingMovie ? connectingMovie->currentPixmap() : QPixmap();
}

void UsersListView::UpdateConnectingAnimation(bool rowShowsIt)
{
	if (rowShowsIt && !connectingMovie) {
		connectingMovie =
		    new QMovie(QStringLiteral(":/res/images/gif/connecting.gif"), {}, this);
		connectingMovie->setScaledSize(QSize(40, 24));
		connect(connectingMovie, &QMovie::frameChanged, this,
			&UsersListView::OnConnectingFrame);
		connectingMovie->start();
		return;
	}
	if (rowShowsIt || !connectingMovie)
		return;
	for (const auto &entry : permitStates) {
		if (entry.second.ShowsAnimation())
			return;
	}
	connectingMovie->stop();
	connectingMovie->deleteLater();
	connectingMovie = nullptr;
}

void UsersListView::OnConnectingFrame()
{
	bool shown = false;
	for (const auto &entry : permitStates) {
		if (!entry.second.ShowsAnimation())
			continue;
		auto item = itemsByUserId.find(entry.first);
		if (item == itemsByUserId.end() || !item->second)
			continue;
		QModelIndex index = proxyModel->mapFromSource(item->second->index());
		if (!index.isValid())
			continue;
		shown = true;
		viewport()->update(visualRect(index));
	}
	if (!shown)
		UpdateConnectingAnimation(false);
}

UsersListItem::Part UsersListView::PartAt(const QPoint &point, QModelIndex *index)
{
	*index = indexAt(point);
	if (!index->isValid())
		return UsersListItem::NoPart;
	return PaintedItem(*index, visualRect(*index)).PartAt(point);
}

void UsersListView::SetHover(const QModelIndex &index, UsersListItem::Part part)
{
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
	pressedIndex = QPersistentModelIndex();
	pressedPart = UsersListItem::NoPart;
	if (event->button() == Qt::LeftButton) {
		QModelIndex index;
		UsersListItem::Part part = PartAt(event->pos(), &index);
		if (part == UsersListItem::PermitPart || part == UsersListItem::MorePart) {
			pressedIndex = index;
			pressedPart = part;
			viewport()->update(visualRect(index));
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
	UsersListItem::Part pressed = pressedPart;
	bool sameButton = part == pressed && index == pressedIndex;
	if (pressedIndex.isValid())
		viewport()->update(visualRect(pressedIndex));
	pressedIndex = QPersistentModelIndex();
	pressedPart = UsersListItem::NoPart;
	event->accept();
	if (!sameButton)
		return;
	SharedUserPtr user = UserAt(index);
	if (pressed == UsersListItem::PermitPart)
		ClickPermitButton(user);
	else
		ClickMoreButton(user);
}

void UsersListView::leaveEvent(QEvent *event)
{
	SetHover(QModelIndex(), UsersListItem::NoPart);
	QListView::leaveEvent(event);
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
		if (text.isEmpty())
			QToolTip::hideText();
		else
			QToolTip::showText(help->globalPos(), text, viewport());
		return true;
	}
	return QListView::viewportEvent(event);
}

void UsersListView::ClickPermitButton(const SharedUserPtr &user)
{
	QRect rect;
	UsersListItem item = ItemOfUser(user, &rect);
	if (!user || !item.permit.visible || item.permit.connecting)
		return;
	if (!actionMenu->ClickPermit(user, item.permit.leave))
		return;
	// The animation stands in the button's place until the room reports the new status.
	auto found = permitStates.find(user->UserUniqueId());
	if (found != permitStates.end())
		found->second.ShowConnecting();
	viewport()->update(rect);
}

void UsersListView::ClickMoreButton(const SharedUserPtr &user)
{
	QRect rect;
	UsersListItem item = ItemOfUser(user, &rect);
	if (!user || !item.moreVisible)
		return;
	QPoint at = viewport()->mapToGlobal(item.moreRect.bottomLeft()) - QPoint(50, 0);
	actionMenu->Open(user, at);
}
