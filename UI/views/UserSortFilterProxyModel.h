#pragma once

#include <QSortFilterProxyModel>

#include "EngineMetaTypes.h"

#include <enginekit/LiveEngineUser.h>

// The participant list's order and search filter. Rows carry their user record under
// Qt::UserRole; the engine's order of records (LiveEngineUser::operator>) sorts them, the
// one the engine ranks higher first, and in search mode only the users marked as search
// hits pass.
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
