#pragma once

#include <QIcon>
#include <QStyledItemDelegate>

class UsersListItem;
class UsersListView;

// Paints the participant rows of a UsersListView: role chip, nickname, access icon, raised
// hand, the connect button or its animation, and the more button, from the row's
// UsersListItem, which the view works out from the model's data. Painting changes
// nothing. No widget per row; every row is 32 pixels high and as wide as the list.
class UserListItemDelegate : public QStyledItemDelegate
{
	Q_OBJECT

public:
	static const int rolePixelSize = 11;

	explicit UserListItemDelegate(QObject *parent);

	void paint(QPainter *painter, const QStyleOptionViewItem &option,
		   const QModelIndex &index) const override;
	QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
	UsersListView *View() const;
	void DrawRole(QPainter &painter, const UsersListItem &item,
		      const UsersListView &view) const;
	void DrawNick(QPainter &painter, const QStyleOptionViewItem &option,
		      const UsersListItem &item) const;
	void DrawIcons(QPainter &painter, const UsersListItem &item) const;
	void DrawPermit(QPainter &painter, const QModelIndex &index, const UsersListItem &item,
			const UsersListView &view) const;
	void DrawMore(QPainter &painter, const QModelIndex &index, const UsersListItem &item,
		      const UsersListView &view) const;

	QIcon drawAccessIcon;
	QIcon masterAccessIcon;
	QIcon raiseHandIcon;
	QIcon moreIcon;
};
