#pragma once

#include <QSortFilterProxyModel>

#include "EngineMetaTypes.h"

#include <enginekit/LiveEngineUser.h>

// The participant list's search filter: rows carry their user record under Qt::UserRole,
// and in search mode only the users marked as search hits pass. The list's model keeps
// its rows in the engine's order itself, so the list leaves them in that order; lessThan
// gives the same order (LiveEngineUser::operator>, the record the engine ranks higher
// first) for a source model that does not, when sorted.
class UserSortFilterProxyModel : public QSortFilterProxyModel
{
	Q_OBJECT

public:
	explicit UserSortFilterProxyModel(QObject *parent = nullptr);

	bool IsSearchMode() const { return searchMode; }
	// Switches the filter and filters every row again, once.
	void SetSearchMode(bool on);

protected:
	bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
	bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
	bool searchMode = false;
};
