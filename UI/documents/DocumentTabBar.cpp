/*
 * Raises the minimum width Qt uses when it squeezes tabs, so that short names stay whole and the
 * long ones share the rest.
 */
#include "DocumentTabBar.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace
{

bool IsHorizontal(QTabBar::Shape shape)
{
	return shape == QTabBar::RoundedNorth || shape == QTabBar::RoundedSouth ||
	       shape == QTabBar::TriangularNorth || shape == QTabBar::TriangularSouth;
}

} // namespace

DocumentTabBar::DocumentTabBar(QWidget *parent) : QTabBar(parent) {}

QSize DocumentTabBar::minimumTabSizeHint(int index) const
{
	QSize least = QTabBar::minimumTabSizeHint(index);
	if (!IsHorizontal(shape()))
		return least;
	const int share = std::min(tabSizeHint(index).width(), WidestThatFits());
	// Qt's own minimum still holds, even when the share is smaller.
	least.setWidth(std::max(least.width(), share));
	return least;
}

int DocumentTabBar::WidestThatFits() const
{
	std::vector<int> wholes;
	for (int i = 0; i < count(); i++) {
		if (isTabVisible(i))
			wholes.push_back(tabSizeHint(i).width());
	}
	std::sort(wholes.begin(), wholes.end());
	int room = width();
	int left = int(wholes.size());
	// From the narrowest up, each tab that fits its equal share keeps its width. With widths 50,
	// 100 and 300 in a bar of 300, the first leaves 250 for two, the second 150 for one, and 300
	// exceeds that, so the limit is 150.
	for (int whole : wholes) {
		if (whole * left > room)
			return room / left;
		room -= whole;
		--left;
	}
	return INT_MAX;
}
