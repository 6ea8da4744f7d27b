/*
 * Turns one user record into the content of a list row and works out where each part of it lies.
 * The constructor reads the record once; Layout must run before the rectangles, and the tooltips
 * for shortened text, mean anything. Layout places the controls from the right edge inwards and
 * the role from the left, then gives the nickname what remains. PartAt and ToolTipAt answer from
 * those stored rectangles, so they hold only for the row passed to the last Layout.
 */
#include "UsersListItem.h"

#include "OBSApp.h"
#include "ParticipantNames.h"

#include <QFontMetrics>

namespace
{

const int sideMargin = 16;
const int spacing = 8;
const int roleHeight = 16;
const int rolePadding = 4;
const QSize accessSize(16, 16);
const QSize raiseHandSize(20, 20);
const QSize permitSize(40, 24);
const QSize moreSize(24, 24);

// A rectangle of the size, centred vertically in the row, ending at right.
QRect RightAligned(const QRect &row, int right, QSize size)
{
	return QRect(right - size.width(), row.top() + (row.height() - size.height()) / 2,
		     size.width(), size.height());
}

QRect LeftAligned(const QRect &row, int left, QSize size)
{
	return QRect(left, row.top() + (row.height() - size.height()) / 2, size.width(),
		     size.height());
}

} // namespace

UsersListItem::UsersListItem(const SharedUserPtr &user, int localRole,
			     const PermitState &permitState)
    : permit(permitState)
{
	if (!user)
		return;
	roleText = QString::fromStdString(user->UserActor());
	roleMaster = user->GetUserRole() == RoleMaster;
	nickText = ParticipantName(*user);
	if (user->IsUserForbit())
		nickText += QStringLiteral("[%1]").arg(QTStr("HasForbit"));
	// Levels other than 1 and 3 leave access empty, and Layout then keeps no room for an icon.
	accessLevel = user->UserAccessLevel();
	if (accessLevel == 1) {
		access = QStringLiteral("1");
		accessToolTip = QTStr("DrawAccess");
	} else if (accessLevel == 3) {
		access = QStringLiteral("2");
		accessToolTip = QTStr("MasterAccess");
	}
	moreVisible = localRole == RoleMaster && user->GetUserRole() != RoleUnknown;
	// The connect controls are the host's; for other local roles they never show.
	if (localRole != RoleMaster)
		permit = PermitState();
}

QString UsersListItem::ElidedText(const QFontMetrics &metrics, const QString &text, int width,
				  Qt::TextElideMode mode, QString *toolTip)
{
	QString shown = metrics.elidedText(text, mode, width - 10);
	if (toolTip)
		*toolTip = shown != text ? text : QString();
	return shown;
}

void UsersListItem::Layout(const QRect &row, const QFontMetrics &nickMetrics,
			   const QFontMetrics &roleMetrics)
{
	// One past the last usable pixel, since QRect::right() is the last pixel inside. In a row 300
	// wide from 0 this is 284: the more button takes 260 to 283 and the next part ends before 252.
	// A hidden part takes no room and no gap.
	int right = row.right() + 1 - sideMargin;
	auto placeRight = [&](QRect &rect, bool shown, QSize size) {
		rect = QRect();
		if (!shown)
			return;
		rect = RightAligned(row, right, size);
		right = rect.left() - spacing;
	};
	placeRight(moreRect, moreVisible, moreSize);
	placeRight(permitRect, permit.visible, permitSize);
	placeRight(raiseHandRect, permit.raiseHand, raiseHandSize);

	int left = row.left() + sideMargin;
	roleRect = QRect();
	roleShown.clear();
	roleToolTip.clear();
	if (!roleText.isEmpty()) {
		roleShown =
		    ElidedText(roleMetrics, roleText, roleLabelWidth, Qt::ElideRight, &roleToolTip);
		// Measured on the shortened text, so a short role gets a narrow box.
		int width = roleMetrics.horizontalAdvance(roleShown) + 2 * rolePadding;
		roleRect = LeftAligned(row, left, QSize(width, roleHeight));
		left = roleRect.right() + 1 + spacing;
	}

	// The nickname may take all the room between the role and the controls on the right,
	// less the access icon beside it.
	int room = right - left;
	if (!access.isEmpty())
		room -= accessSize.width() + spacing;
	nickShown = ElidedText(nickMetrics, nickText, room, Qt::ElideMiddle, &nickToolTip);
	// In a narrow row the room can be negative; the width then stops at 0.
	int nickWidth = qMax(0, qMin(nickMetrics.horizontalAdvance(nickShown), room));
	nickRect = QRect(left, row.top(), nickWidth, row.height());
	accessRect = access.isEmpty()
			 ? QRect()
			 : LeftAligned(row, nickRect.right() + 1 + spacing, accessSize);
}

QRect UsersListItem::PartRect(Part part) const
{
	switch (part) {
	case RolePart:
		return roleRect;
	case NickPart:
		return nickRect;
	case AccessPart:
		return accessRect;
	case RaiseHandPart:
		return raiseHandRect;
	case PermitPart:
		return permitRect;
	case MorePart:
		return moreRect;
	default:
		return QRect();
	}
}

UsersListItem::Part UsersListItem::PartAt(const QPoint &point) const
{
	// Controls are tried before the texts, so a button wins where a narrow row makes them overlap.
	// Parts not shown have empty rectangles, which contain no point.
	for (Part part : {MorePart, PermitPart, RaiseHandPart, AccessPart, NickPart, RolePart}) {
		if (PartRect(part).contains(point))
			return part;
	}
	return NoPart;
}

QString UsersListItem::ToolTipAt(const QPoint &point) const
{
	switch (PartAt(point)) {
	case RolePart:
		return roleToolTip;
	case NickPart:
		return nickToolTip;
	case AccessPart:
		return accessToolTip;
	case MorePart:
		return QTStr("ActionMenu");
	default:
		return QString();
	}
}
