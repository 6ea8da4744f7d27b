#pragma once

#include "PermitState.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <Qt>

#include "EngineMetaTypes.h"

#include <enginekit/LiveEngineUser.h>

class QFontMetrics;

// One participant row as the list paints it: what it shows of the user (role text,
// nickname with the forbid mark, access icon, the host's connect controls and more
// button) and where each part lies in the row. Rows are painted, not widgets: an item is
// worked out from the user record whenever the row is painted or hit-tested.
class UsersListItem
{
public:
	enum Part {
		NoPart,
		RolePart,
		NickPart,
		AccessPart,
		RaiseHandPart,
		PermitPart,
		MorePart,
	};

	static const int rowHeight = 32;
	static const int roleLabelWidth = 62;

	// Reads the user. localRole is the local user's role: the connect controls and the
	// more button are the host's (role 1).
	UsersListItem(const SharedUserPtr &user, int localRole, const PermitState &permit);

	// Places the parts in the row and shortens the texts to the room they get.
	void Layout(const QRect &row, const QFontMetrics &nickMetrics,
		    const QFontMetrics &roleMetrics);

	// Shortens text to (width - 10) pixels; toolTip becomes the full text when shortened,
	// else empty.
	static QString ElidedText(const QFontMetrics &metrics, const QString &text, int width,
				  Qt::TextElideMode mode, QString *toolTip);

	Part PartAt(const QPoint &point) const;
	QString ToolTipAt(const QPoint &point) const;
	QRect PartRect(Part part) const;

	// Content.
	QString roleText;
	bool roleMaster = false;
	QString nickText; // with the forbid mark
	int accessLevel = 0;
	// Style of the access icon: "1" draw access, "2" master access, empty for none.
	QString access;
	QString accessToolTip;
	bool moreVisible = false;
	PermitState permit;

	// Layout.
	QString roleShown;
	QString roleToolTip;
	QString nickShown;
	QString nickToolTip;
	QRect roleRect;
	QRect nickRect;
	QRect accessRect;
	QRect raiseHandRect;
	QRect permitRect;
	QRect moreRect;
};
