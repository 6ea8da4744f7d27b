/*
 * Filters and orders rows by the user record each one carries; search mode controls only the
 * filter.
 */
#include "UserSortFilterProxyModel.h"

UserSortFilterProxyModel::UserSortFilterProxyModel(QObject *parent) : QSortFilterProxyModel(parent)
{
}

void UserSortFilterProxyModel::SetSearchMode(bool on)
{
	searchMode = on;
	invalidateFilter();
}

bool UserSortFilterProxyModel::filterAcceptsRow(int sourceRow,
						const QModelIndex &sourceParent) const
{
	if (!searchMode)
		return true;
	QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
	SharedUserPtr user = index.data(Qt::UserRole).value<SharedUserPtr>();
	// A row without a user record is hidden in search mode.
	return user && user->IsSearchUser();
}

bool UserSortFilterProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
	if (left.isValid() && right.isValid()) {
		SharedUserPtr leftUser = left.data(Qt::UserRole).value<SharedUserPtr>();
		SharedUserPtr rightUser = right.data(Qt::UserRole).value<SharedUserPtr>();
		// The comparison is reversed on purpose, so an ascending sort puts the higher ranked user
		// first.
		if (leftUser && rightUser)
			return *leftUser > *rightUser;
	}
	return QSortFilterProxyModel::lessThan(left, right);
}
