/*
 * Paints a row in layers: the style's background first, then role chip, nickname, icons, connect
 * button and more button. The view supplies one UsersListItem per paint with the rectangles and
 * shortened texts, and its colors and hover or press state are read as the parts are drawn. An
 * empty rectangle means that the optional part is absent from the row. The delegate must be a
 * child of the UsersListView, since View() finds it through the parent.
 */
#include "UserListItemDelegate.h"

#include "OBSApp.h"
#include "UsersListItem.h"
#include "UsersListModel.h"
#include "UsersListView.h"

#include <QPainter>

namespace
{

// Role chips and the connect button carry their text in a smaller font.
void SetSmallFont(QPainter &painter)
{
	QFont font = painter.font();
	// Changes only the pixel size and stays in force on the painter until another font is set.
	font.setPixelSize(UserListItemDelegate::rolePixelSize);
	painter.setFont(font);
}

} // namespace

UserListItemDelegate::UserListItemDelegate(QObject *parent)
    : QStyledItemDelegate(parent),
      drawAccessIcon(QStringLiteral(":/res/images/users/access_draw.svg")),
      masterAccessIcon(QStringLiteral(":/res/images/users/access_master.svg")),
      raiseHandIcon(QStringLiteral(":/res/images/users/raise_hand.svg")),
      moreIcon(QStringLiteral(":/res/images/users/more.svg"))
{
}

UsersListView *UserListItemDelegate::View() const
{
	// Null when the parent is not a UsersListView; sizeHint() then gives an empty size and paint()
	// stops after the background.
	return qobject_cast<UsersListView *>(parent());
}

QSize UserListItemDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
	// The rows fill the list's visible width, so no row reaches under the scroll bar.
	UsersListView *view = View();
	if (!view)
		return QSize(0, 0);
	return QSize(view->viewport()->width(), UsersListItem::rowHeight);
}

void UserListItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
				 const QModelIndex &index) const
{
	// The background (hover and the like) as the style gives it for an item without text.
	QStyledItemDelegate::paint(painter, option, index);
	const UsersListView *view = View();
	if (!view || !index.data(UsersListModel::UserRole).isValid())
		return;
	UsersListItem item = view->PaintedItem(index, option.rect);
	// The parts leave their own pen, brush and font behind; restore() hands the painter back as it
	// came.
	painter->save();
	painter->setRenderHint(QPainter::Antialiasing);
	DrawRole(*painter, item, *view);
	DrawNick(*painter, option, item);
	DrawIcons(*painter, item);
	DrawPermit(*painter, index, item, *view);
	DrawMore(*painter, index, item, *view);
	painter->restore();
}

void UserListItemDelegate::DrawRole(QPainter &painter, const UsersListItem &item,
				    const UsersListView &view) const
{
	if (item.roleRect.isEmpty())
		return;
	QColor color = item.roleMaster ? view.masterColor : view.roleColor;
	QColor fill = color;
	// The chip is filled with the text's own color at alpha 48 of 255, about 19 percent, so the
	// text stands out on it.
	fill.setAlpha(48);
	painter.setPen(Qt::NoPen);
	painter.setBrush(fill);
	painter.drawRoundedRect(QRectF(item.roleRect), 3, 3);
	SetSmallFont(painter);
	painter.setPen(color);
	painter.drawText(item.roleRect, Qt::AlignCenter, item.roleShown);
}

void UserListItemDelegate::DrawNick(QPainter &painter, const QStyleOptionViewItem &option,
				    const UsersListItem &item) const
{
	// Set again because DrawRole() may have left the small font on the painter.
	painter.setFont(option.font);
	painter.setPen(option.palette.color(QPalette::Text));
	painter.drawText(item.nickRect, Qt::AlignLeft | Qt::AlignVCenter, item.nickShown);
}

void UserListItemDelegate::DrawIcons(QPainter &painter, const UsersListItem &item) const
{
	// Access "2" gets the master icon; any other value with a rectangle gets the draw icon.
	if (!item.accessRect.isEmpty())
		(item.access == QLatin1String("2") ? masterAccessIcon : drawAccessIcon)
		    .paint(&painter, item.accessRect);
	if (!item.raiseHandRect.isEmpty())
		raiseHandIcon.paint(&painter, item.raiseHandRect);
}

void UserListItemDelegate::DrawPermit(QPainter &painter, const QModelIndex &index,
				      const UsersListItem &item, const UsersListView &view) const
{
	if (item.permitRect.isEmpty())
		return;
	// The animation takes the button's place while connecting; until a frame is available, nothing
	// is drawn there.
	if (item.permit.connecting) {
		QPixmap frame = index.data(UsersListModel::ConnectingFrameRole).value<QPixmap>();
		if (!frame.isNull())
			painter.drawPixmap(item.permitRect.topLeft(), frame);
		return;
	}
	QColor color = item.permit.leave ? view.leaveColor : view.joinColor;
	// Pressed is tested first, so a button that is both pressed and hovered is darkened.
	if (view.IsPressed(index, UsersListItem::PermitPart))
		color = color.darker(120);
	else if (view.IsHovered(index, UsersListItem::PermitPart))
		color = color.lighter(115);
	painter.setPen(Qt::NoPen);
	painter.setBrush(color);
	painter.drawRoundedRect(QRectF(item.permitRect), 4, 4);
	SetSmallFont(painter);
	painter.setPen(view.buttonTextColor);
	painter.drawText(item.permitRect, Qt::AlignCenter,
			 QTStr(item.permit.leave ? "LeaveConnect" : "JoinConnect"));
}

void UserListItemDelegate::DrawMore(QPainter &painter, const QModelIndex &index,
				    const UsersListItem &item, const UsersListView &view) const
{
	if (item.moreRect.isEmpty())
		return;
	if (view.IsHovered(index, UsersListItem::MorePart) ||
	    view.IsPressed(index, UsersListItem::MorePart)) {
		painter.setPen(Qt::NoPen);
		painter.setBrush(view.hoverColor);
		painter.drawRoundedRect(QRectF(item.moreRect), 4, 4);
	}
	// Inset by 2 pixels on each side, so a 20 x 20 rectangle holds a 16 x 16 icon within its hover
	// background.
	moreIcon.paint(&painter, item.moreRect.adjusted(2, 2, -2, -2));
}
